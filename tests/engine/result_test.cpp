#include "engine/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zelvo {
namespace {

enum class ParseFailure { Empty, NotANumber };

Result<int, ParseFailure> parseDigit(const std::string& text) {
    if (text.empty())
        return failure(ParseFailure::Empty);
    if (text.size() != 1 || text[0] < '0' || text[0] > '9')
        return failure(ParseFailure::NotANumber);
    return text[0] - '0';
}

TEST(Result, CarriesTheValueOrTheFailure) {
    const auto seven = parseDigit("7");
    ASSERT_TRUE(seven.ok());
    EXPECT_EQ(*seven, 7);
    EXPECT_EQ(seven.valueOr(0), 7);

    const auto empty = parseDigit("");
    ASSERT_FALSE(empty);
    EXPECT_EQ(empty.error(), ParseFailure::Empty);
    EXPECT_EQ(parseDigit("x").error(), ParseFailure::NotANumber);
    EXPECT_EQ(parseDigit("x").valueOr(-1), -1);
}

TEST(Result, ValueAndFailureOfTheSameTypeStayApart) {
    const Result<std::string> text = std::string("hola");
    const Result<std::string> failed = failure(std::string("sin conexión"));
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text.value(), "hola");
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "sin conexión");
}

TEST(Result, MoveOnlyValuesAndVoid) {
    Result<std::unique_ptr<int>> owned = std::make_unique<int>(3);
    ASSERT_TRUE(owned);
    std::unique_ptr<int> taken = std::move(owned.value());
    EXPECT_EQ(*taken, 3);

    const Result<void, ParseFailure> done;
    EXPECT_TRUE(done.ok());
    const Result<void, ParseFailure> refused = failure(ParseFailure::Empty);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), ParseFailure::Empty);
}

}  // namespace
}  // namespace zelvo
