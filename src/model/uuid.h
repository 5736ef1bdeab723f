#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// A 128-bit identifier of drawings and pauses. Its text form is the standard
// 36-character one, written with upper-case hexadecimal digits.
class Uuid {
public:
    // A random (version 4) identifier.
    static Uuid make();
    // Reads the 8-4-4-4-12 text form in either case; nothing for any other text.
    static std::optional<Uuid> parse(std::string_view text);

    std::string string() const;
    const std::array<std::uint8_t, 16>& bytes() const { return bytes_; }

    bool operator==(const Uuid&) const = default;
    auto operator<=>(const Uuid&) const = default;

private:
    Uuid() = default;
    std::array<std::uint8_t, 16> bytes_{};
};

template <> struct std::hash<Uuid> {
    std::size_t operator()(const Uuid& u) const noexcept
    {
        std::size_t h = 1469598103934665603ULL;
        for (std::uint8_t b : u.bytes()) {
            h = (h ^ b) * 1099511628211ULL;
        }
        return h;
    }
};
