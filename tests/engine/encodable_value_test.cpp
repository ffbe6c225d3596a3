#include "engine/encodable_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/engine/test_support.h"

namespace zelvo::engine {
namespace {

TEST(EncodableValue, ConstructsTheExpectedAlternative) {
    EXPECT_TRUE(EncodableValue().isNull());
    EXPECT_NE(EncodableValue("texto").getIf<std::string>(), nullptr);
    EXPECT_NE(EncodableValue(7).getIf<int32_t>(), nullptr);
    EXPECT_NE(EncodableValue(int64_t{7}).getIf<int64_t>(), nullptr);
    EXPECT_EQ(EncodableValue(true).getIf<int32_t>(), nullptr);
}

TEST(EncodableValue, LongValueReadsEitherIntegerWidth) {
    EXPECT_EQ(EncodableValue(int32_t{-5}).longValue(), -5);
    EXPECT_EQ(EncodableValue(int64_t{1} << 40).longValue(), int64_t{1} << 40);
    EXPECT_EQ(EncodableValue(5.0).longValue(), std::nullopt);
    EXPECT_EQ(EncodableValue("5").longValue(), std::nullopt);
}

TEST(EncodableValue, FindLooksUpStringKeysOfMaps) {
    const EncodableValue map = EncodableMap{{"serial", "R58M"}, {int32_t{1}, "uno"}};
    ASSERT_NE(map.find("serial"), nullptr);
    EXPECT_EQ(*map.find("serial"), EncodableValue("R58M"));
    EXPECT_EQ(map.find("falta"), nullptr);
    EXPECT_EQ(EncodableValue(EncodableList{"serial"}).find("serial"), nullptr);
}

TEST(EncodableValue, OrdersFirstByTypeThenByContent) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each value sorts strictly before the next.
    const EncodableValue ascending[] = {
        EncodableValue(),
        false,
        true,
        int32_t{5},
        int64_t{-9},
        int64_t{5},
        -0.0,
        0.0,
        nan,
        "a",
        "b",
        std::vector<uint8_t>{1},
        EncodableList{},
        EncodableList{int32_t{1}},
        EncodableMap{{"a", int32_t{1}}},
        EncodableMap{{"a", int32_t{2}}},
    };
    for (size_t i = 0; i + 1 < std::size(ascending); ++i) {
        SCOPED_TRACE(i);
        EXPECT_LT(ascending[i], ascending[i + 1]);
        EXPECT_NE(ascending[i], ascending[i + 1]);
    }
    // NaN equals itself, so it can be a map key like any other value.
    EXPECT_EQ(EncodableValue(nan), EncodableValue(nan));
    EncodableMap map{{nan, "x"}};
    EXPECT_EQ(map.count(nan), 1u);
}

}  // namespace
}  // namespace zelvo::engine
