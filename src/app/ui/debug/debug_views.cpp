/*
 * Logs the showing and hiding of a test popup, and copies player and server data into a debug view
 * model. The presenter fills the player's fields at construction if there is a player, and again
 * at each notification from the kernel. The server field does not follow the player: it is written
 * from the link map when RefreshMetaInfo is called.
 */
#include "app/ui/debug/debug_views.h"

#include "app/kernel/trace.h"
#include "app/meta/client_auth.h"

namespace Korvath::App {
namespace {

constexpr Trace Log("TestPopup");

}  // namespace

void TestPopup::OnShown() {
    Log.Error("Show");
    On(Properties::OnCloseProperty, [this] { Close(); });
}

void TestPopup::OnHidden() {
    Log.Error("Hide");
}

DebugInfoPresenter::DebugInfoPresenter(IKernel& kernel, Bindings::IViewModel& viewModel, const MetaLinkMap& links)
    : _viewModel(viewModel) {
    Lifetime().Retain(
        kernel.Subscribe<ReactivePlayer>([this](const ReactivePlayer& player) { RefreshPlayerInfo(player); }));
    // Without a player yet, the fields are left alone until a notification brings one.
    if (const auto* player = kernel.FindProperty<ReactivePlayer>()) {
        RefreshPlayerInfo(*player);
    }
    RefreshMetaInfo(links);
}

void DebugInfoPresenter::RefreshPlayerInfo(const ReactivePlayer& player) {
    GetString(_viewModel, Properties::PlayerNameProperty)->SetValue(player.Name());
    GetString(_viewModel, Properties::PlayerIdProperty)->SetValue(player.PlayerId().ToString());
    GetInteger(_viewModel, Properties::LevelProperty)->SetValue(player.Level());
    GetInteger(_viewModel, Properties::ExperienceProperty)->SetValue(player.Experience());
    GetInteger(_viewModel, Properties::GoldProperty)->SetValue(player.Gold());
    GetInteger(_viewModel, Properties::SilverProperty)->SetValue(player.Silver());
    GetInteger(_viewModel, Properties::IridiumProperty)->SetValue(player.Iridium());
}

void DebugInfoPresenter::RefreshMetaInfo(const MetaLinkMap& links) {
    const int index = ClientAuth::MetaLinkIndex();
    // Both ends are checked: with three links, indexes 0 to 2 pick a key, while -1 or 3 gives "no
    // data".
    GetString(_viewModel, Properties::ServerDataProperty)
        ->SetValue(index >= 0 && index < links.Count() ? links.GetKeys()[index] : "no data");
}

}  // namespace Korvath::App
