#pragma once

#include "tests/support/event_wait.h"

namespace zelvo::app::test {

using zelvo::test::rotate;
using zelvo::test::waitFor;

}  // namespace zelvo::app::test
