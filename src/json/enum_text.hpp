#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

namespace folvyn {

// The texts of an enumeration's variants, in declaration order: variant i is
// written and read as enum_texts<E>[i]. Each enumeration that records hold
// specialises this (in namespace folvyn) next to its declaration.
template <class E>
inline constexpr std::array<std::string_view, 0> enum_texts{};

template <class E>
concept TextEnum = std::is_enum_v<E> &&(enum_texts<E>.size() > 0);

// The exact text of a variant.
template <TextEnum E>
constexpr std::string_view to_text(E value)
{
    return enum_texts<E>[static_cast<std::size_t>(value)];
}

// The variant whose text equals `text` byte for byte (case matters, no
// aliases), or none.
template <TextEnum E>
constexpr std::optional<E> from_text(std::string_view text)
{
    const auto& texts = enum_texts<E>;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i] == text)
            return static_cast<E>(i);
    }
    return std::nullopt;
}

// Every variant's text in declaration order (for "expected one of ..." messages).
template <TextEnum E>
constexpr std::span<const std::string_view> variant_names()
{
    return enum_texts<E>;
}

} // namespace folvyn
