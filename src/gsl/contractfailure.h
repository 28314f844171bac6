#pragma once

namespace gsl_lite
{
// From now on a failed contract writes the check to the standard error and aborts the process at once, instead of
// logging it and throwing fail_fast. For the fuzz targets: a failed contract on outside data is exactly what they
// look for, and no catch on the way (a reader's "any error is a data error") may hide it.
void abortOnFailedContract() noexcept;
} // namespace gsl_lite
