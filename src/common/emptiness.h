#pragma once

#include <iterator>
#include <memory>
#include <string_view>

namespace Korvath::Common {

namespace CollectionExtensions {

/// True when there is no collection, or it holds nothing.
template <typename Collection>
[[nodiscard]] bool IsNullOrEmpty(const Collection* collection) {
    return !collection || std::empty(*collection);
}

template <typename Collection>
[[nodiscard]] bool IsNullOrEmpty(const std::shared_ptr<Collection>& collection) {
    return IsNullOrEmpty(collection.get());
}

}  // namespace CollectionExtensions

namespace StringExtensions {

/// True when there is no text, or it is empty.
[[nodiscard]] inline bool IsNullOrEmpty(const char* text) {
    return !text || *text == '\0';
}

[[nodiscard]] inline bool IsNullOrEmpty(std::string_view text) {
    return text.empty();
}

}  // namespace StringExtensions
}  // namespace Korvath::Common
