/*
 * Instantiates the selector for four integer types; the header declares them extern.
 */
#include "valueselector.h"

namespace ui::widgets
{
template class ValueSelector<uint8_t>;
template class ValueSelector<int8_t>;
template class ValueSelector<int32_t>;
template class ValueSelector<uint32_t>;
} // namespace ui::widgets
