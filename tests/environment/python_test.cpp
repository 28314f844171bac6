// The script environment: Debian's Python 3.11 embedded through pybind11
// runs code, finds its standard library and hands results back.
#include <gtest/gtest.h>
#include <pybind11/embed.h>
#include <string>
#include <tuple>

namespace py = pybind11;

TEST(Environment, EmbeddedPythonRunsCode)
{
  const py::scoped_interpreter interpreter;

  const auto version = py::module_::import("sys").attr("version_info");
  EXPECT_EQ((std::tuple{version.attr("major").cast<int>(), version.attr("minor").cast<int>()}), (std::tuple{3, 11}));

  py::dict scope;
  py::exec("import json\nresult = json.dumps({'sum': sum(range(10))})", py::globals(), scope);
  EXPECT_EQ(scope["result"].cast<std::string>(), R"({"sum": 45})");
  EXPECT_EQ(py::eval("6 * 7").cast<int>(), 42);
}
