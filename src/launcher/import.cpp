#include "launcher/import.h"

#include "core/logging.h"

// This build has no data import yet: the buttons only say so in the log.
namespace launcher
{
void onImportClicked(QWidget& /*window*/, const SelectedGameflow& gameflow)
{
  BOOST_LOG_TRIVIAL(warning) << "Data import is not available in this build (game flow \"" << gameflow.id << "\")";
}

void onMigrateClicked(QWidget& /*window*/)
{
  BOOST_LOG_TRIVIAL(warning) << "Data migration is not available in this build";
}
} // namespace launcher
