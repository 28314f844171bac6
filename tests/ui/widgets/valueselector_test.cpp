// Value selector: stepping without wrap, select always reporting, first occurrence of duplicates, the label
// following the selection and the two constructor checks.
#include "support/logcapture.h"
#include "ui/text.h"
#include "ui/widgets/valueselector.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using ui::widgets::ValueSelector;

// A selector over int8 values whose text is "<" value ">" and whose handler records each value it gets.
struct Recorder
{
  // Widened to int so that comparisons with std::vector<int> literals work and a failure prints
  // numbers rather than int8 characters.
  std::vector<int> handled;

  // The handler lambda captures this, so the Recorder must outlive the returned selector and must
  // not be moved or copied while the selector is in use.
  ValueSelector<int8_t> make(std::vector<int8_t> values)
  {
    return ValueSelector<int8_t>{
      [](const int8_t& v) { return "<" + std::to_string(v) + ">"; },
      [this](const int8_t& v) { handled.emplace_back(v); },
      std::move(values)};
  }
};

// Compares glyph layouts instead of strings: the label passes when its glyphs equal what
// ui::Text::layout makes of the expected text.
bool shows(const ValueSelector<int8_t>& selector, const std::string& text)
{
  return selector.getLabel().getText().getGlyphs() == ui::Text::layout(text);
}

TEST(ValueSelector, ConstructionShowsFirstValueWithoutCallingHandler)
{
  Recorder recorder;
  const auto selector = recorder.make({-5, 7});
  EXPECT_TRUE(shows(selector, "<-5>"));
  EXPECT_EQ(selector.getSelectedIndex(), 0u);
  // The handler hears only of changes; the first label came from the provider alone.
  EXPECT_TRUE(recorder.handled.empty());
  // Setting the text keeps the size the empty label fitted itself to.
  EXPECT_EQ(selector.getSize(), glm::ivec2(0, 16));
}

TEST(ValueSelector, StepsStopAtBothEndsWithoutWrapping)
{
  Recorder recorder;
  auto selector = recorder.make({1, 2});
  // At index 0 a step back changes nothing: there is no handler call, and the label still shows
  // the first value.
  selector.selectPrevious();
  EXPECT_TRUE(recorder.handled.empty());
  EXPECT_TRUE(shows(selector, "<1>"));

  selector.selectNext();
  // This step starts at the last index and is ignored, so the pair of steps gives one handler
  // call.
  selector.selectNext();
  EXPECT_EQ(selector.getSelectedIndex(), 1u);
  EXPECT_TRUE(shows(selector, "<2>"));
  selector.selectPrevious();
  selector.selectPrevious();
  EXPECT_EQ(selector.getSelectedIndex(), 0u);
  EXPECT_TRUE(shows(selector, "<1>"));
  // Each step that moved was recorded once, 2 going forward and 1 going back; the two ignored
  // steps added nothing.
  EXPECT_EQ(recorder.handled, (std::vector<int>{2, 1}));
}

TEST(ValueSelector, SelectAlwaysRebuildsTextAndCallsHandlerOnce)
{
  struct Case
  {
    std::vector<int8_t> values;
    // How many selectNext calls run before select; expectedHandled is the one value the handler
    // must get and the label must show.
    int8_t stepsForward;
    int8_t selected;
    size_t expectedIndex;
    int expectedHandled;
  };
  // The last case traced: one step forward selects 4 at index 1, and selecting the missing 9 keeps
  // index 1, yet the handler is still called once with 4.
  const std::vector<Case> cases{
    {{3, 4, 5}, 0, 3, 0, 3}, // already selected
    {{3, 4, 5}, 0, 5, 2, 5}, // found further on
    {{3, 4, 4}, 0, 4, 1, 4}, // a duplicate: the first occurrence wins
    {{3, 4, 4}, 2, 4, 1, 4}, // ... also when a later occurrence was selected
    {{3, 4, 5}, 0, 9, 0, 3}, // missing: the first value after construction
    {{3, 4, 5}, 1, 9, 1, 4}, // missing: the current value is kept
  };
  for(const auto& c : cases)
  {
    Recorder recorder;
    auto selector = recorder.make(c.values);
    for(int i = 0; i < c.stepsForward; ++i)
      selector.selectNext();
    // Drops the calls made by the forward steps, so that only the call from select is counted.
    recorder.handled.clear();
    selector.select(c.selected);
    // The int cast makes the failure message print the int8 value as a number.
    EXPECT_EQ(selector.getSelectedIndex(), c.expectedIndex) << int(c.selected);
    EXPECT_EQ(recorder.handled, std::vector<int>{c.expectedHandled}) << int(c.selected);
    EXPECT_TRUE(shows(selector, "<" + std::to_string(c.expectedHandled) + ">"));
  }
}

TEST(ValueSelector, EmptyListShowsNothingAndIgnoresSteps)
{
  Recorder recorder;
  auto selector = recorder.make({});
  selector.selectNext();
  selector.selectPrevious();
  EXPECT_TRUE(selector.getLabel().getText().getGlyphs().empty());
  EXPECT_TRUE(recorder.handled.empty());
  // On an empty list select still fails a contract check, while the two steps above return without
  // effect.
  EXPECT_THROW(selector.select(1), gsl_lite::fail_fast);
}

TEST(ValueSelector, ThrowingHandlerKeepsTheNewSelectionAndText)
{
  ValueSelector<uint8_t> selector{[](const uint8_t& v) { return std::to_string(v); },
                                  [](const uint8_t& v)
                                  {
                                    if(v == 20)
                                      throw std::runtime_error("refused");
                                  },
                                  {10, 20}};
  // The index and the label change before the handler runs, so the exception from the handler
  // leaves both at the second value.
  EXPECT_THROW(selector.selectNext(), std::runtime_error);
  EXPECT_EQ(selector.getSelectedIndex(), 1u);
  EXPECT_EQ(selector.getLabel().getText().getGlyphs(), ui::Text::layout("20"));
}

TEST(ValueSelector, EmptyFunctionsFailTheirContractCheckProviderFirst)
{
  const auto handler = [](const uint32_t&) {};
  const auto provider = [](const uint32_t&) { return std::string{"x"}; };
  {
    testsupport::LogCapture log;
    // With both functions null only the provider's check is logged: the provider is checked first,
    // and construction stops at that failure.
    EXPECT_THROW((ValueSelector<uint32_t>{nullptr, nullptr, {1u}}), gsl_lite::fail_fast);
    EXPECT_TRUE(log.contains("expression m_displayTextProvider"));
    EXPECT_FALSE(log.contains("m_selectionChangeHandler"));
  }
  {
    testsupport::LogCapture log;
    EXPECT_THROW((ValueSelector<uint32_t>{provider, nullptr, {1u}}), gsl_lite::fail_fast);
    EXPECT_TRUE(log.contains("expression m_selectionChangeHandler"));
  }
  // An empty value list is accepted once both functions are set.
  EXPECT_NO_THROW((ValueSelector<uint32_t>{provider, handler, {}}));
}
} // namespace
