#include "core/logging.h"

#include <cstdlib>

int main()
{
  core::addCommonLogAttributes();
  BOOST_LOG_TRIVIAL(info) << "QueltEngine started";
  return EXIT_SUCCESS;
}
