#include "core/window/icon_path.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

namespace zelvo {
namespace {

constexpr double kTwoPi = 6.28318530717958;
constexpr double kPi = 3.14159265358979;

class PathReader {
  public:
    explicit PathReader(std::string_view text) : text_(text) {}

    QPainterPath read() {
        char command = 0;
        while (skipSeparators()) {
            const char c = text_[pos_];
            if (std::isalpha(static_cast<unsigned char>(c))) {
                if (!std::strchr("MmLlHhVvAaZz", c))
                    break;
                ++pos_;
                command = c;
                if (command == 'Z' || command == 'z') {
                    closeFigure();
                    continue;
                }
            } else if (command == 0 || command == 'Z' || command == 'z') {
                break;  // numbers with nothing to repeat
            }
            if (!runCommand(command))
                break;
            if (command == 'M')
                command = 'L';
            else if (command == 'm')
                command = 'l';
        }
        return std::move(path_);
    }

  private:
    // Skips spaces and commas; false at the end of the text.
    bool skipSeparators() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == ','))
            ++pos_;
        return pos_ < text_.size();
    }

    std::optional<double> number() {
        if (!skipSeparators())
            return std::nullopt;
        const char* begin = text_.data() + pos_;
        const char* end = text_.data() + text_.size();
        if (*begin == '+')  // from_chars takes no plus sign
            ++begin;
        double value = 0;
        const auto [next, error] = std::from_chars(begin, end, value);
        if (error != std::errc())
            return std::nullopt;
        pos_ = static_cast<size_t>(next - text_.data());
        return value;
    }

    // Reads the command's numbers and adds its segment; false when a number
    // could not be read.
    bool runCommand(char command) {
        const bool relative = std::islower(static_cast<unsigned char>(command));
        const QPointF origin = relative ? current_ : QPointF(0, 0);
        switch (std::toupper(static_cast<unsigned char>(command))) {
            case 'M':
            case 'L': {
                const auto x = number(), y = number();
                if (!x || !y)
                    return false;
                const QPointF to = origin + QPointF(*x, *y);
                if (std::toupper(static_cast<unsigned char>(command)) == 'M')
                    moveTo(to);
                else
                    lineTo(to);
                return true;
            }
            case 'H': {
                const auto x = number();
                if (!x)
                    return false;
                lineTo({origin.x() + *x, current_.y()});
                return true;
            }
            case 'V': {
                const auto y = number();
                if (!y)
                    return false;
                lineTo({current_.x(), origin.y() + *y});
                return true;
            }
            case 'A':
                return readArc(origin);
            default:
                return false;
        }
    }

    bool readArc(QPointF origin) {
        const auto rx = number(), ry = number(), rotation = number(), large = number(),
                   sweep = number(), x = number(), y = number();
        if (!rx || !ry || !rotation || !large || !sweep || !x || !y)
            return false;
        arcTo(*rx, *ry, *large != 0, *sweep != 0, origin + QPointF(*x, *y));
        return true;
    }

    void moveTo(QPointF to) {
        path_.moveTo(to);
        current_ = start_ = to;
    }
    void lineTo(QPointF to) {
        path_.lineTo(to);
        current_ = to;
    }
    void closeFigure() {
        path_.closeSubpath();
        current_ = start_;
    }

    // Endpoint arc to centre form, then an arc of the ellipse's bounding box.
    void arcTo(double rx, double ry, bool largeArc, bool sweep, QPointF to) {
        const double x1 = current_.x(), y1 = current_.y(), x2 = to.x(), y2 = to.y();
        const double x1p = (x1 - x2) / 2, y1p = (y1 - y2) / 2;
        double lambda = x1p * x1p / (rx * rx) + y1p * y1p / (ry * ry);
        if (lambda > 1) {
            rx *= std::sqrt(lambda);
            ry *= std::sqrt(lambda);
            lambda = 1;
        }
        double c = std::sqrt(std::max(0.0, (1 - lambda) / std::max(lambda, 1e-9)));
        if (largeArc == sweep)
            c = -c;
        const double cx = (x1 + x2) / 2 + c * rx * y1p / ry;
        const double cy = (y1 + y2) / 2 - c * ry * x1p / rx;
        const double theta1 = std::atan2((y1 - cy) / ry, (x1 - cx) / rx);
        double delta = std::atan2((y2 - cy) / ry, (x2 - cx) / rx) - theta1;
        if (sweep && delta < 0)
            delta += kTwoPi;
        if (!sweep && delta > 0)
            delta -= kTwoPi;
        // Angles grow clockwise on screen here; Qt's grow counter-clockwise.
        const double startDeg = theta1 * 180 / kPi, sweepDeg = delta * 180 / kPi;
        path_.arcTo(QRectF(cx - rx, cy - ry, 2 * rx, 2 * ry), -startDeg, -sweepDeg);
        current_ = to;
    }

    std::string_view text_;
    size_t pos_ = 0;
    QPainterPath path_;
    QPointF current_{0, 0};
    QPointF start_{0, 0};
};

}  // namespace

QPainterPath parseIconPath(std::string_view text) {
    return PathReader(text).read();
}

}  // namespace zelvo
