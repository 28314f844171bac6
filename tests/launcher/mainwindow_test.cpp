/*
 * Builds launcher::MainWindow inside the LauncherTest fixture's private folders and settings, then
 * finds its widgets by object name to check texts, layouts, the language and game flow lists, the
 * launch request and the data folder shown and opened. Settings are written through
 * LauncherEnvironment::setSetting before a window is built, because the window reads them while it
 * is constructed. Modal dialogs are answered and recorded by a ModalScript that must exist before
 * the window, since the first-run question comes up inside the constructor. Desktop URL requests
 * are caught by registering UrlRecorder as the handler of the "file" scheme around a click.
 * Fixture subclasses change the folder name or leave out the "data" folder to reach the first-run
 * paths.
 */
#include "core/quoted.h"
#include "launchertest.h"
#include "shared/userdatalock.h"
#include "support/logcapture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>
#include <QVBoxLayout>

using launcher::MainWindow;
using launchertest::LauncherEnvironment;
using launchertest::LauncherTest;
using launchertest::ModalScript;

namespace
{
// Reads column 0 of each top-level row for one role and turns it into a string; rows whose role
// holds nothing give "". With launcher::LocaleRole on the languages model this yields "de_DE",
// "en_GB", "fr_FR".
QStringList columnTexts(const QAbstractItemModel& model, int role = Qt::DisplayRole)
{
  QStringList texts;
  for(int row = 0; row < model.rowCount(); ++row)
    texts << model.index(row, 0).data(role).toString();
  return texts;
}

// The texts of the widgets in a layout, top to bottom (labels and buttons; other items give "|").
QStringList panelTexts(const QLayout& layout)
{
  QStringList texts;
  for(int i = 0; i < layout.count(); ++i)
  {
    // Spacers and nested layouts have no widget, and qobject_cast of a null pointer is null, so
    // both fall through to "|". The stretch item in the game flow panel therefore shows as "|",
    // and the brackets tell a button apart from a label with the same text.
    auto* widget = layout.itemAt(i)->widget();
    if(auto* label = qobject_cast<QLabel*>(widget))
      texts << label->text();
    else if(auto* button = qobject_cast<QPushButton*>(widget))
      texts << "[" + button->text() + "]";
    else
      texts << QStringLiteral("|");
  }
  return texts;
}

// A tool tip's text as Qt shows it: read as markup when it looks like markup.
QString shownToolTip(const QString& toolTip)
{
  // Text that does not look like markup is returned unchanged. Other text is parsed as HTML and
  // flattened, so entities such as &lt; come back as the characters a player reads.
  if(!Qt::mightBeRichText(toolTip))
    return toolTip;
  QTextDocument document;
  document.setHtml(toolTip);
  return document.toPlainText();
}

// Receives the URLs that the window asks the desktop to open.
class UrlRecorder : public QObject
{
  Q_OBJECT
public:
  // The URLs in the order they were asked for.
  QList<QUrl> urls;
public slots:
  // QDesktopServices finds this method by the name given to setUrlHandler, so it must stay a slot.
  // That lookup needs Q_OBJECT and the moc include at the end of the file.
  void open(const QUrl& url)
  {
    urls << url;
  }
};
} // namespace

TEST_F(LauncherTest, WindowShowsTheEnglishTextsOfItsForm)
{
  // The fixed day and an address where nothing listens keep construction from reaching the
  // network.
  const MainWindow window{launchertest::offlineUpdateCheck()};

  EXPECT_EQ(window.objectName(), "MainWindow");
  EXPECT_EQ(window.windowTitle(), "QueltEngine");
  EXPECT_EQ(window.size(), QSize(672, 295));
  EXPECT_EQ(window.locale(), QLocale(QLocale::English, QLocale::UnitedKingdom));
  EXPECT_EQ(window.menuWidget(), nullptr);
  EXPECT_EQ(window.findChild<QStatusBar*>(), nullptr);
  EXPECT_EQ(child<QAction>(window, "actionExit")->text(), "E&xit");

  auto* tabs = child<QTabWidget>(window, "tabWidget");
  ASSERT_EQ(tabs->count(), 3);
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ((QStringList{tabs->tabText(0), tabs->tabText(1), tabs->tabText(2)}),
    (QStringList{"Game", "Configuration", "Coop"}));
  EXPECT_EQ(tabs->widget(0)->objectName(), "tabLaunch");
  EXPECT_EQ(tabs->widget(1)->objectName(), "tabConfig");
  EXPECT_EQ(tabs->widget(2)->objectName(), "tabCoop");

  struct Text
  {
    const char* name;
    const char* text;
  };
  // The generic "text" property covers labels, buttons and check boxes alike. An invalid QVariant
  // converts to "", so the empty expectation for lblColor relies on the ASSERT that the widget
  // exists.
  const Text texts[] = {
    {"btnLaunch", "Launch"},
    {"cbOnline", "Online"},
    {"cbBorderlessFullscreen", "Borderless Fullscreen (for streaming, with cursor and task bar)"},
    {"label_6", "Engine Version"},
    {"label_5", "Data Location"},
    {"label_7", "Engine Data Location"},
    {"migrateBtn", "Migrate from other installation"},
    {"openDataLocation", "Show Data Location"},
    {"resetConfig", "Clear config"},
    {"selectGlidos", "Select Glidos Texture Pack"},
    {"disableGlidos", "Disable Glidos Texture Pack"},
    {"btnChooseColor", "Choose Your Ghost Color"},
    {"lblColor", ""},
    {"label", "Server"},
    {"label_2", "Username"},
    {"label_3", "Auth token"},
    {"label_4", "Session ID"},
    {"validateConnection", "Validate"},
  };
  for(const auto& [name, text] : texts)
  {
    auto* widget = window.findChild<QWidget*>(name);
    ASSERT_NE(widget, nullptr) << name;
    const QVariant shown = widget->property("text");
    EXPECT_EQ(shown.toString(), QString::fromUtf8(text)) << name;
  }
  // The placeholder is no "text" property, so it is checked apart from the table.
  EXPECT_EQ(child<QLineEdit>(window, "serverSocket")->placeholderText(), "coop.example.com:12345");
  EXPECT_EQ(child<QLabel>(window, "engineVersion")->text(), "3.0.0.0");
}

TEST_F(LauncherTest, WindowLayoutPlacesEveryWidget)
{
  const MainWindow window{launchertest::offlineUpdateCheck()};

  auto* grid = child<QGridLayout>(window, "gridLayout");
  EXPECT_EQ(grid->spacing(), 6);
  EXPECT_EQ(grid->contentsMargins(), QMargins(11, 11, 11, 11));
  int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
  // Item 0 of the outer grid is the tab widget, expected at row 0, column 1, spanning one cell
  // each way.
  grid->getItemPosition(0, &row, &column, &rowSpan, &columnSpan);
  EXPECT_EQ(grid->itemAt(0)->widget()->objectName(), "tabWidget");
  EXPECT_EQ(std::tuple(row, column, rowSpan, columnSpan), std::tuple(0, 1, 1, 1));

  // Each tab's layout, top to bottom, by object name (layouts and widgets alike).
  const auto names = [](const QLayout& layout)
  {
    QStringList list;
    for(int i = 0; i < layout.count(); ++i)
    {
      auto* item = layout.itemAt(i);
      // A layout item is a widget, a nested layout or neither; nested layouts are listed by their
      // own object names and anything else counts as a spacer.
      if(item->widget() != nullptr)
        list << item->widget()->objectName();
      else if(item->layout() != nullptr)
        list << item->layout()->objectName();
      else
        list << QStringLiteral("spacer");
    }
    return list;
  };
  // The Game tab, top to bottom: the update notice, the list-and-panel row, the
  // launch-and-language row, then the two check boxes.
  EXPECT_EQ(names(*child<QVBoxLayout>(window, "verticalLayout_2")),
    (QStringList{
      "lblUpdateNotification", "horizontalLayout_2", "horizontalLayout_3", "cbOnline", "cbBorderlessFullscreen"}));
  EXPECT_EQ(names(*child<QHBoxLayout>(window, "horizontalLayout_2")), (QStringList{"gameflows", "gameflowMeta"}));
  // Equal stretch factors of 1 split the row evenly between the game flow list and its metadata
  // panel.
  EXPECT_EQ(child<QHBoxLayout>(window, "horizontalLayout_2")->stretch(0), 1);
  EXPECT_EQ(child<QHBoxLayout>(window, "horizontalLayout_2")->stretch(1), 1);
  EXPECT_EQ(names(*child<QHBoxLayout>(window, "horizontalLayout_3")), (QStringList{"btnLaunch", "languages"}));
  EXPECT_EQ(names(*child<QVBoxLayout>(window, "verticalLayout")),
    (QStringList{"gridLayout_2", "migrateBtn", "openDataLocation", "resetConfig", "horizontalLayout", "spacer"}));
  EXPECT_EQ(names(*child<QHBoxLayout>(window, "horizontalLayout")), (QStringList{"selectGlidos", "disableGlidos"}));
  EXPECT_EQ(child<QGridLayout>(window, "gridLayout_2")->columnStretch(1), 1);
  EXPECT_EQ(names(*child<QVBoxLayout>(window, "verticalLayout_3")), (QStringList{"formLayout", "spacer"}));

  auto* form = child<QFormLayout>(window, "formLayout");
  ASSERT_EQ(form->rowCount(), 6);
  const auto at = [form](int formRow, QFormLayout::ItemRole role)
  {
    auto* item = form->itemAt(formRow, role);
    return item != nullptr && item->widget() != nullptr ? item->widget()->objectName() : QString{};
  };
  // Row 0 pairs the colour button with its colour label, and row 1 pairs the server label with its
  // field.
  EXPECT_EQ((QStringList{at(0, QFormLayout::LabelRole), at(0, QFormLayout::FieldRole)}),
    (QStringList{"btnChooseColor", "lblColor"}));
  EXPECT_EQ((QStringList{at(1, QFormLayout::LabelRole), at(1, QFormLayout::FieldRole)}),
    (QStringList{"label", "serverSocket"}));
  EXPECT_EQ(
    (QStringList{at(4, QFormLayout::LabelRole), at(4, QFormLayout::FieldRole)}), (QStringList{"label_4", "sessionId"}));
  // Only the field role is read for the last row.
  EXPECT_EQ(at(5, QFormLayout::FieldRole), "validateConnection");

  auto* notice = child<QLabel>(window, "lblUpdateNotification");
  // The update notice opens its links in the browser and has a green background.
  EXPECT_TRUE(notice->openExternalLinks());
  EXPECT_TRUE(notice->styleSheet().contains("background: rgb(170, 255, 127)"));
}

TEST_F(LauncherTest, LanguagesAreSortedAndTheStoredOneIsCurrent)
{
  struct Case
  {
    // The stored "launcher-language" value, or an invalid QVariant for nothing stored.
    QVariant stored;
    QString current;
  };
  // Nothing stored and a locale the launcher does not offer ("it_IT") both fall back to English.
  const Case cases[] = {
    {{}, "English"},
    {"de_DE", "Deutsch"},
    {"fr_FR", QString::fromUtf8("Fran\xc3\xa7"
                                "ais")},
    {"it_IT", "English"},
  };
  for(const auto& [stored, current] : cases)
  {
    // Written before the window is built, since the current language is picked during
    // construction.
    LauncherEnvironment::setSetting("launcher-language", stored);
    const MainWindow window{launchertest::offlineUpdateCheck()};
    auto* languages = child<QComboBox>(window, "languages");
    // The list is sorted by display name whatever is stored, and its order does not change from
    // case to case.
    EXPECT_EQ(columnTexts(*languages->model()), (QStringList{"Deutsch", "English",
                                                  QString::fromUtf8("Fran\xc3\xa7"
                                                                    "ais")}));
    // The locale role follows the same sorted order as the names.
    EXPECT_EQ(columnTexts(*languages->model(), launcher::LocaleRole), (QStringList{"de_DE", "en_GB", "fr_FR"}));
    EXPECT_EQ(languages->currentText(), current) << stored.toString().toStdString();
  }
}

TEST_F(LauncherTest, GameflowsAreListedByTitleAndTheStoredOneFillsThePanel)
{
  // The second URL holds an "&", to check that it is escaped in the panel; the soundtrack flag is
  // true.
  env.addGameflow(
    "qx1", "Zorvanek", "The Original Team", {"https://one.example/", "https://two.example/a?b=c&d"}, true);
  env.addGameflow("custom", "Another Adventure", "A Modder", {});
  // Shares the title of "qx1" to show that equal titles are both listed.
  env.addGameflow("twin", "Zorvanek", "Twin", {});
  // Raw meta.yml without an author: it is skipped and logged.
  env.addGameflow("broken", "meta:\n  title: Broken\n  urls: []\n  downloadSoundtrack: 0\n");
  // A folder with no meta.yml at all, which must not appear in the list either.
  std::filesystem::create_directories(env.engineDataDir() / "gameflows" / "nometa");

  // Created before the window so that it captures the messages logged while the list is loaded.
  testsupport::LogCapture log;
  const MainWindow window{launchertest::offlineUpdateCheck()};
  auto* list = child<QListView>(window, "gameflows");
  auto& model = *list->model();

  // Sorted by title; "broken" and "nometa" are left out, and both "Zorvanek" entries stay.
  EXPECT_EQ(columnTexts(model), (QStringList{"Another Adventure", "Zorvanek", "Zorvanek"}));
  const auto ids = columnTexts(model, launcher::GameflowIdRole);
  // The order of the two equal titles is left open; each id only has to appear once.
  EXPECT_EQ(ids.count("qx1"), 1);
  EXPECT_EQ(ids.count("twin"), 1);
  EXPECT_TRUE(log.contains("Skipping the game flow \"broken\""));
  EXPECT_TRUE(log.contains("Node author not defined"));

  // The default stored game flow is "qx1".
  const auto current = list->currentIndex();
  ASSERT_TRUE(current.isValid());
  EXPECT_EQ(current.data(launcher::GameflowIdRole).toString(), "qx1");
  EXPECT_EQ(current.data(launcher::AuthorRole).toString(), "The Original Team");
  EXPECT_TRUE(current.data(launcher::DownloadSoundtrackRole).toBool());
  EXPECT_FALSE(model.flags(current) & Qt::ItemIsEditable);

  auto* panel = child<QVBoxLayout>(window, "gameflowMeta");
  // The panel holds "By " plus the author, one link label per URL with "&" escaped as &amp; in
  // both href and text, a stretch, then the import button.
  EXPECT_EQ(panelTexts(*panel),
    (QStringList{"By The Original Team", "<a href=\"https://one.example/\">https://one.example/</a>",
      "<a href=\"https://two.example/a?b=c&amp;d\">https://two.example/a?b=c&amp;d</a>", "|", "[Import Data]"}));
  // The stretch item takes all spare height, so the labels stay at the top and the button at the
  // bottom.
  EXPECT_EQ(panel->stretch(0), 0);
  EXPECT_EQ(panel->stretch(3), 1);
  auto* link = qobject_cast<QLabel*>(panel->itemAt(1)->widget());
  ASSERT_NE(link, nullptr);
  EXPECT_TRUE(link->openExternalLinks());
}

TEST_F(LauncherTest, ClickingAGameflowRebuildsThePanelWithTheAuthorAsPlainText)
{
  env.addGameflow("qx1", "Zorvanek", "Team", {"https://one.example/"});
  env.addGameflow("custom", "Another", "<b>Bold</b> \"quoted\"", {"https://x.example/\"><img src=x>"});

  const MainWindow window{launchertest::offlineUpdateCheck()};
  auto* list = child<QListView>(window, "gameflows");
  // Row 0 is "custom" because "Another" sorts before "Zorvanek".
  const auto other = list->model()->index(0, 0);
  ASSERT_EQ(other.data(launcher::GameflowIdRole).toString(), "custom");
  // The signal is emitted directly, so no shown window or mouse position is needed.
  emit list->clicked(other);

  auto* panel = child<QVBoxLayout>(window, "gameflowMeta");
  // The author is kept verbatim and shown as plain text. The URL's quote and angle brackets become
  // entities inside the link, so its href attribute ends where the panel writes it.
  EXPECT_EQ(panelTexts(*panel),
    (QStringList{"By <b>Bold</b> \"quoted\"",
      "<a href=\"https://x.example/&quot;&gt;&lt;img src=x&gt;\">https://x.example/&quot;&gt;&lt;img src=x&gt;</a>",
      "|", "[Import Data]"}));
  auto* author = qobject_cast<QLabel*>(panel->itemAt(0)->widget());
  ASSERT_NE(author, nullptr);
  EXPECT_EQ(author->textFormat(), Qt::PlainText);
  // One "Import Data" button at a time.
  int importButtons = 0;
  // Counting over the whole window also catches a button from the previous panel left behind by
  // the rebuild.
  for(const auto* button : window.findChildren<QPushButton*>())
    importButtons += button->text() == "Import Data" ? 1 : 0;
  EXPECT_EQ(importButtons, 1);
}

TEST_F(LauncherTest, StoredGameflowThatNoLongerExistsLeavesNothingCurrent)
{
  env.addGameflow("qx1", "Zorvanek", "Team", {});
  LauncherEnvironment::setSetting("launcher-gameflow", "gone");

  const MainWindow window{launchertest::offlineUpdateCheck()};
  // An id that is not listed selects no row, so the panel stays empty.
  EXPECT_FALSE(child<QListView>(window, "gameflows")->currentIndex().isValid());
  EXPECT_EQ(child<QVBoxLayout>(window, "gameflowMeta")->count(), 0);
}

TEST_F(LauncherTest, LaunchStoresTheChoicesAndClosesTheWindow)
{
  struct Case
  {
    const char* name;
    QString storedGameflow;
    Qt::CheckState borderless;
    std::string gameflowId;
  };
  // PartiallyChecked counts as borderless; the stored "gone" matches no game flow, so the request
  // carries an empty id.
  const Case cases[] = {
    {"current game flow, borderless", "custom", Qt::Checked, "custom"},
    {"partially checked counts as checked", "custom", Qt::PartiallyChecked, "custom"},
    {"no current game flow", "gone", Qt::Unchecked, ""},
  };
  env.addGameflow("qx1", "Zorvanek", "Team", {});
  env.addGameflow("custom", "Another", "Modder", {});

  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    // Language stored as en_GB and then changed in the combo box, so the stored value after launch
    // shows that launching writes the choice back.
    LauncherEnvironment::setSetting("launcher-gameflow", c.storedGameflow);
    LauncherEnvironment::setSetting("launcher-language", "en_GB");
    MainWindow window{launchertest::offlineUpdateCheck()};
    window.show();
    auto* languages = child<QComboBox>(window, "languages");
    languages->setCurrentIndex(languages->findText("Deutsch"));
    // Tristate must be on before PartiallyChecked can be set.
    child<QCheckBox>(window, "cbBorderlessFullscreen")->setTristate(true);
    child<QCheckBox>(window, "cbBorderlessFullscreen")->setCheckState(c.borderless);
    // No request exists until Launch is pressed.
    EXPECT_FALSE(window.getLaunchRequest().has_value());

    child<QPushButton>(window, "btnLaunch")->click();

    ASSERT_TRUE(window.getLaunchRequest().has_value());
    EXPECT_EQ(window.getLaunchRequest()->borderlessFullscreen, c.borderless != Qt::Unchecked);
    EXPECT_EQ(window.getLaunchRequest()->gameflowId, c.gameflowId);
    EXPECT_EQ(window.getLaunchRequest()->language, "de_DE");
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(LauncherEnvironment::setting("launcher-language").toString(), "de_DE");
    EXPECT_EQ(LauncherEnvironment::setting("launcher-gameflow").toString(), QString::fromStdString(c.gameflowId));
    // Launching also writes network.yaml into the user data folder.
    EXPECT_TRUE(std::filesystem::is_regular_file(env.userDataDir() / "network.yaml"));
  }
}

TEST_F(LauncherTest, ShowDataLocationOpensTheUserDataFolderAsAFileUrl)
{
  UrlRecorder recorder;
  // Registered before the click. It is unset right after because the recorder is a local that dies
  // with the test.
  QDesktopServices::setUrlHandler("file", &recorder, "open");
  const MainWindow window{launchertest::offlineUpdateCheck()};

  child<QPushButton>(window, "openDataLocation")->click();
  QDesktopServices::unsetUrlHandler("file");

  ASSERT_EQ(recorder.urls.size(), 1);
  EXPECT_EQ(recorder.urls.front().scheme(), "file");
  // With "data" in the working directory, the user data folder is the working directory itself.
  EXPECT_EQ(recorder.urls.front().toLocalFile().toStdString(), env.userDataDir().string());
  EXPECT_EQ(child<QLabel>(window, "dataLocation")->text().toStdString(), env.userDataDir().string());
  EXPECT_EQ(child<QLabel>(window, "engineDataLocation")->text().toStdString(), env.engineDataDir().string());
}

TEST_F(LauncherTest, ImportWorksOnTheGameflowCurrentInTheList)
{
  env.addGameflow("qx1", "Zorvanek", "Team", {}, true);
  env.addGameflow("custom", "Another", "Modder", {}, false);
  const MainWindow window{launchertest::offlineUpdateCheck()};
  EXPECT_EQ(window.getSelectedGameflow().id, "qx1");
  EXPECT_TRUE(window.getSelectedGameflow().downloadSoundtrack);

  // Moving the current row (without a click) changes what is imported, not the panel.
  auto* list = child<QListView>(window, "gameflows");
  // setCurrentIndex emits no clicked signal, so the selection moves while the panel keeps the
  // author of "qx1".
  list->setCurrentIndex(list->model()->index(0, 0));
  EXPECT_EQ(window.getSelectedGameflow().id, "custom");
  EXPECT_FALSE(window.getSelectedGameflow().downloadSoundtrack);
  EXPECT_EQ(panelTexts(*child<QVBoxLayout>(window, "gameflowMeta")).front(), "By Team");

  // An invalid index leaves nothing selected, and the selected game flow then has an empty id.
  list->setCurrentIndex({});
  EXPECT_EQ(window.getSelectedGameflow().id, "");
}

// A folder above the user-data and engine data folders named by an older system, with a byte that is no UTF-8
// (Latin-1 "e acute").
class NonUtf8FolderTest : public LauncherTest
{
protected:
  // The name is passed on as raw bytes to LauncherEnvironment, which puts the working directory
  // and the per-user folder inside it.
  NonUtf8FolderTest() : LauncherTest{true, "h\xe9"}
  {
  }
};

TEST_F(NonUtf8FolderTest, TheWindowShowsTheFoldersWithTheByteEscapedAndOpensTheDataFolderByItsBytes)
{
  UrlRecorder recorder;
  QDesktopServices::setUrlHandler("file", &recorder, "open");
  const MainWindow window{launchertest::offlineUpdateCheck()};
  child<QPushButton>(window, "openDataLocation")->click();
  QDesktopServices::unsetUrlHandler("file");

  // The working directory lies at root / folder name / "work", so two parent steps give the
  // temporary root.
  const auto root = env.workDir().parent_path().parent_path().string();
  // The label writes the odd byte as a backslash-x escape with upper-case hex.
  EXPECT_EQ(child<QLabel>(window, "dataLocation")->text().toStdString(), root + R"(/h\xE9/work)");
  EXPECT_EQ(child<QLabel>(window, "engineDataLocation")->text().toStdString(), root + R"(/h\xE9/work/share)");
  ASSERT_EQ(recorder.urls.size(), 1);
  // The URL carries that same byte percent-encoded, so the desktop opens the real folder. The root
  // is percent-encoded with "/" kept so the expectation matches whatever the temporary path is.
  EXPECT_EQ(recorder.urls.front().toEncoded().toStdString(),
    "file://" + QByteArray::fromStdString(root).toPercentEncoding("/").toStdString() + "/h%E9/work");
}

// A folder above the user-data and engine data folders whose name looks like markup: an italic tag and a link.
class MarkupFolderTest : public LauncherTest
{
protected:
  MarkupFolderTest() : LauncherTest{true, MarkupName}
  {
  }
  // Used both as the folder name and as the text the labels must contain verbatim.
  static constexpr const char* MarkupName = "h<i>x<a href=x>y";
};

TEST_F(MarkupFolderTest, TheWindowAndItsBoxesShowTheFolderNamesAsWritten)
{
  // another copy holds the folder: the boxes of "Clear config" and of the migration name it
  const shared::UserDataLock first{env.userDataDir()};
  const shared::UserDataLock second{env.userDataDir()};
  // One OK per box: both buttons are refused while the folder is held, and each says so.
  ModalScript script{{ModalScript::pressOk(), ModalScript::pressOk()}};
  MainWindow window{launchertest::offlineUpdateCheck()};
  child<QPushButton>(window, "resetConfig")->click();
  child<QPushButton>(window, "migrateBtn")->click();

  for(const char* name : {"dataLocation", "engineDataLocation"})
  {
    SCOPED_TRACE(name);
    const auto* label = child<QLabel>(window, name);
    EXPECT_TRUE(label->text().contains(QString::fromLatin1(MarkupName)));
    // Plain text format keeps the tag and link in the name from being rendered.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
  }
  ASSERT_EQ(script.seen().size(), 2u);
  for(const auto& box : script.seen())
  {
    SCOPED_TRACE(box.title.toStdString());
    // Each box names the folder in core::quoted form; plainText is filled in by ModalScript from
    // showsTextsAsWritten.
    EXPECT_TRUE(box.text.contains(QString::fromStdString(core::quoted(env.userDataDir())))) << box.text.toStdString();
    EXPECT_TRUE(box.plainText);
  }
}

// A game flow unpacked by an old tool into a folder whose name shows escaped (a byte that is no UTF-8, a line break):
// no text names its folder, so it is listed but cannot be chosen, and says why.
TEST_F(LauncherTest, AGameflowWhoseFolderNameIsNoTextIsListedButCannotBeChosen)
{
  struct Case
  {
    std::string folder;
    // the stored choice of an older launcher: the name as it was shown
    QString storedId;
    QString toolTip;
  };
  const Case cases[] = {
    {"caf\xe9", R"(caf\xE9)",
      R"(This game flow cannot be launched: its folder name "caf\xE9" holds bytes that are no UTF-8 text or characters )"
      R"(that do not print. Rename the folder to play it.)"},
    {"<b>two\nlines", R"(<b>two\x0Alines)",
      R"(This game flow cannot be launched: its folder name "<b>two\x0Alines" holds bytes that are no UTF-8 text or )"
      R"(characters that do not print. Rename the folder to play it.)"},
  };
  // A valid entry, so the refused one is not the only row in the list.
  env.addGameflow("qx1", "Zorvanek", "Team", {});
  for(const auto& c : cases)
  {
    SCOPED_TRACE(c.storedId.toStdString());
    // Added for each case and removed at its end, so every case sees one refused entry.
    env.addGameflow(c.folder, "A Mod", "Modder", {});
    LauncherEnvironment::setSetting("launcher-gameflow", c.storedId);
    MainWindow window{launchertest::offlineUpdateCheck()};
    window.show();
    auto* list = child<QListView>(window, "gameflows");
    auto* panel = child<QVBoxLayout>(window, "gameflowMeta");
    EXPECT_FALSE(list->currentIndex().isValid());
    EXPECT_EQ(panel->count(), 0);

    // Row 0 because "A Mod" sorts before "Zorvanek".
    const auto refused = list->model()->index(0, 0);
    ASSERT_EQ(refused.data().toString(), "A Mod");
    EXPECT_FALSE(refused.flags().testFlag(Qt::ItemIsEnabled));
    // Compared after flattening, so an escaped "<b>" in the tool tip reads back as the folder name
    // shows.
    EXPECT_EQ(shownToolTip(refused.data(Qt::ToolTipRole).toString()), c.toolTip);
    // A real mouse click goes through the view, which does not select disabled items; it needs the
    // earlier show() so that visualRect is meaningful.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(refused).center());
    EXPECT_FALSE(list->currentIndex().isValid());
    EXPECT_EQ(panel->count(), 0);

    // Launch still works with nothing chosen and sends an empty id.
    child<QPushButton>(window, "btnLaunch")->click();
    ASSERT_TRUE(window.getLaunchRequest().has_value());
    EXPECT_EQ(window.getLaunchRequest()->gameflowId, "");
    std::filesystem::remove_all(env.engineDataDir() / "gameflows" / c.folder);
  }
}

// first run

class FirstRunTest : public LauncherTest
{
protected:
  // Without the "data" folder, constructing a window asks the first-run question.
  FirstRunTest() : LauncherTest{false}
  {
  }
};

TEST_F(FirstRunTest, PortableCreatesTheDataFolderInTheWorkingDirectory)
{
  ModalScript script{{ModalScript::click("Portable")}};
  const MainWindow window{launchertest::offlineUpdateCheck()};

  ASSERT_EQ(script.seen().size(), 1u);
  const auto& question = script.seen().front();
  EXPECT_EQ(question.title, "Initial Setup");
  EXPECT_EQ(question.text, "Data Folder Not Found");
  EXPECT_EQ(question.informativeText, "It seems you're running QueltEngine for the first time. Please select where "
                                      "you want to store your game data.");
  EXPECT_EQ(question.buttons, (QStringList{"Portable", "In my Home Directory", "Abort"}));
  EXPECT_EQ(question.icon, QMessageBox::Question);
  // The question comes up before the window exists, so it has no parent.
  EXPECT_FALSE(question.hasParent);

  EXPECT_TRUE(std::filesystem::is_directory(env.workDir() / "data"));
  // The writability probe file is removed once the working directory has been tested.
  EXPECT_FALSE(std::filesystem::exists(env.workDir() / "deleteme.txt"));
  EXPECT_EQ(child<QLabel>(window, "dataLocation")->text().toStdString(), env.workDir().string());
}

TEST_F(FirstRunTest, HomeDirectoryCreatesTheDataFolderInThePerUserFolder)
{
  ModalScript script{{ModalScript::click("In my Home Directory")}};
  const MainWindow window{launchertest::offlineUpdateCheck()};

  // The per-user location is the LOCALAPPDATA folder plus "queltengine".
  const auto home = env.appDataDir() / "queltengine";
  EXPECT_TRUE(std::filesystem::is_directory(home / "data"));
  EXPECT_FALSE(std::filesystem::exists(env.workDir() / "data"));
  EXPECT_EQ(child<QLabel>(window, "dataLocation")->text().toStdString(), home.string());
}

// The working directory may be a build folder that a clean build deletes: Enter keeps the data in the per-user folder.
TEST_F(FirstRunTest, EnterOnTheQuestionCreatesTheDataFolderInThePerUserFolder)
{
  // Enter goes to the focused widget of the box, and its answer is the per-user folder rather than
  // the working directory.
  ModalScript script{{ModalScript::pressEnter()}};
  const MainWindow window{launchertest::offlineUpdateCheck()};

  ASSERT_TRUE(script.done());
  EXPECT_EQ(script.seen().front().text, "Data Folder Not Found");
  const auto home = env.appDataDir() / "queltengine";
  EXPECT_TRUE(std::filesystem::is_directory(home / "data"));
  EXPECT_FALSE(std::filesystem::exists(env.workDir() / "data"));
  EXPECT_EQ(child<QLabel>(window, "dataLocation")->text().toStdString(), home.string());
}

TEST_F(FirstRunTest, AbortOrClosingTheQuestionEndsTheLauncher)
{
  // Clicking Abort and closing the box with no answer must both end the launcher.
  for(const auto& step : {ModalScript::click("Abort"), ModalScript::Step{[](QWidget& box)
                                                         {
                                                           box.close();
                                                         }}})
  {
    ModalScript script{{step}};
    // The constructor throws, so no window is left behind.
    EXPECT_THROW(MainWindow{launchertest::offlineUpdateCheck()}, launcher::FirstRunAborted);
    // done() shows that the question really came up before the throw.
    EXPECT_TRUE(script.done());
    EXPECT_FALSE(std::filesystem::exists(env.workDir() / "data"));
    EXPECT_FALSE(std::filesystem::exists(env.appDataDir() / "queltengine"));
  }
}

TEST_F(FirstRunTest, UnwritableWorkingDirectoryCreatesThePerUserFolderWithoutAsking)
{
  // A folder in the probe file's place makes the working directory unwritable for the test, even for root.
  std::filesystem::create_directory(env.workDir() / "deleteme.txt");
  // The only dialog expected is the notice that a per-user folder was made.
  ModalScript script{{ModalScript::pressOk()}};
  const MainWindow window{launchertest::offlineUpdateCheck()};

  ASSERT_EQ(script.seen().size(), 1u);
  EXPECT_EQ(script.seen().front().title, "Data Folder Created");
  EXPECT_EQ(script.seen().front().text, "A game data folder was created in your home directory.");
  // Unlike the question, this notice has a parent.
  EXPECT_TRUE(script.seen().front().hasParent);
  EXPECT_TRUE(std::filesystem::is_directory(env.appDataDir() / "queltengine" / "data"));
  EXPECT_TRUE(std::filesystem::is_directory(env.workDir() / "deleteme.txt"));
}

TEST_F(FirstRunTest, WritabilityProbeKeepsAFileOfTheSameName)
{
  // A file already at the probe's path must survive the probe.
  testsupport::writeTextFile(env.workDir() / "deleteme.txt", "the player's notes");
  ModalScript script{{ModalScript::click("Portable")}};
  const MainWindow window{launchertest::offlineUpdateCheck()};

  EXPECT_EQ(testsupport::readTextFile(env.workDir() / "deleteme.txt"), "the player's notes");
}

TEST_F(FirstRunTest, FolderThatCannotBeCreatedIsReportedAndEndsTheLauncher)
{
  // A file where the per-user folder should be.
  testsupport::writeTextFile(env.appDataDir() / "queltengine", "");
  // Choose the per-user folder, then confirm the error box that follows.
  ModalScript script{{ModalScript::click("In my Home Directory"), ModalScript::pressOk()}};
  testsupport::LogCapture log;

  EXPECT_THROW(MainWindow{launchertest::offlineUpdateCheck()}, launcher::FirstRunAborted);
  ASSERT_EQ(script.seen().size(), 2u);
  EXPECT_EQ(script.seen()[1].title, "Data Folder Not Created");
  EXPECT_TRUE(script.seen()[1].text.startsWith("The game data folder could not be created: "));
  // The failure is logged as well as shown.
  EXPECT_TRUE(log.contains("Could not create the game data folder"));
}

#include "mainwindow_test.moc"
