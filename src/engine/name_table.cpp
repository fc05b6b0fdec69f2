#include "engine/name_table.h"

#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/immortal.h"

namespace Korvath::Engine::NameTable {
namespace {

struct Names {
    std::mutex Mutex;
    std::deque<std::string> Texts{""};
    std::unordered_map<std::string_view, int> Ids{{"", 0}};
};

Names& TheNames() {
    static Immortal<Names> names;
    return *names;
}

}  // namespace

int IdOf(std::string_view name) {
    auto& names = TheNames();
    const std::lock_guard lock(names.Mutex);
    if (const auto found = names.Ids.find(name); found != names.Ids.end()) {
        return found->second;
    }
    const int id = static_cast<int>(names.Texts.size());
    names.Ids.emplace(names.Texts.emplace_back(name), id);
    return id;
}

std::string_view NameOf(int id) {
    auto& names = TheNames();
    const std::lock_guard lock(names.Mutex);
    return id >= 0 && id < std::ssize(names.Texts) ? std::string_view(names.Texts[id]) : std::string_view();
}

}  // namespace Korvath::Engine::NameTable
