#include "menutestworld.h"

#include <gtest/gtest.h>
