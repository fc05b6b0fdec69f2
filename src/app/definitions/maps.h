#pragma once

#include "app/definitions/dictionary_asset.h"
#include "app/definitions/navigation.h"
#include "engine/ui/drawing/sprite.h"

namespace Korvath::App {

/// Where a game server is.
struct MetaLink {
    std::string Host;
    int Port = 0;
    /// In seconds; also the time-out of requests.
    float ReconnectTimeout = 0;

    void Read(Engine::Field& data) {
        data.Require("host", Host);
        data.Require("port", Port);
        data.Require("reconnectTimeout", ReconnectTimeout);
    }
};

/// To the addresses of their templates.
class ScreenMap final : public DictionaryAsset<ScreenDefinition, std::string> {};
class PopupMap final : public DictionaryAsset<PopupDefinition, std::string> {};
/// To the names of their scenes.
class SceneMap final : public DictionaryAsset<SceneDefinition, std::string> {};
class VfxMap final : public DictionaryAsset<std::string, std::shared_ptr<Engine::Template>> {};
class MetaLinkMap final : public DictionaryAsset<std::string, MetaLink> {};
class ColorMap final : public DictionaryAsset<std::string, Engine::Color> {};
class SpriteMap final : public DictionaryAsset<std::string, Engine::Sprite> {};

}  // namespace Korvath::App
