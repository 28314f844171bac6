#include "menu/menuobject.h"

#include <gtest/gtest.h>

TEST(MenuObjectTest, Placeholder)
{
}
