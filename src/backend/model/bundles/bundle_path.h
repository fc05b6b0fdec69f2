#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace Korvath::Backend {

/// The name of an attribute: a lower-case text without outer slashes, such as "weapon/damage". Paths are interned, so
/// making a known one allocates nothing and comparing two is usually one comparison of pointers.
class BundlePath {
public:
    BundlePath(std::string_view text);
    BundlePath(const char* text) : BundlePath(std::string_view(text)) {}
    BundlePath(const std::string& text) : BundlePath(std::string_view(text)) {}

    /// Keeps the text exactly as it is.
    [[nodiscard]] static BundlePath Unsafe(std::string_view text);
    [[nodiscard]] static BundlePath Combine(const BundlePath& x, const BundlePath& y);

    [[nodiscard]] const std::string& Value() const { return _name->Value; }
    [[nodiscard]] const std::string& ToString() const { return Value(); }
    [[nodiscard]] std::size_t HashCode() const { return _name->HashCode; }

    friend BundlePath operator+(const BundlePath& x, const BundlePath& y) { return Combine(x, y); }
    bool operator==(const BundlePath& other) const { return _name == other._name || Value() == other.Value(); }

private:
    struct Name {
        std::string Value;
        std::size_t HashCode;
    };
    struct Node;

    explicit BundlePath(std::shared_ptr<const Name> name) : _name(std::move(name)) {}

    std::shared_ptr<const Name> _name;
};

}  // namespace Korvath::Backend

template <>
struct std::hash<Korvath::Backend::BundlePath> {
    std::size_t operator()(const Korvath::Backend::BundlePath& path) const noexcept { return path.HashCode(); }
};
