/*
 * Registers, in one call, the fixture, the maps and the services and settings that data may refer
 * to by type. The battle scene's types have a function of their own.
 */
#include "app/app_types.h"

#include "app/content/localization_service.h"
#include "app/content/quality_service.h"
#include "app/content/resource_service.h"
#include "app/debug/cheats.h"
#include "app/definitions/maps.h"
#include "app/kernel/registration.h"
#include "app/match/battle_catalog.h"
#include "app/match/battle_parameters.h"
#include "app/meta/splash_loading_service.h"

namespace Korvath::App {

// A new type that data is to name needs a line here and its header above. Services that only code
// creates, such as the funnel service, are not listed.
void RegisterAppTypes() {
    KORVATH_REGISTER(Fixture);
    KORVATH_REGISTER(ScreenMap);
    KORVATH_REGISTER(PopupMap);
    KORVATH_REGISTER(SceneMap);
    KORVATH_REGISTER(VfxMap);
    KORVATH_REGISTER(MetaLinkMap);
    KORVATH_REGISTER(ColorMap);
    KORVATH_REGISTER(SpriteMap);
    KORVATH_REGISTER(ResourceService);
    KORVATH_REGISTER(LocalizationService);
    KORVATH_REGISTER(QualityServiceSettings);
    KORVATH_REGISTER(VFogSettings);
    KORVATH_REGISTER(ShaderWarmup);
    KORVATH_REGISTER(SplashLoadingService);
    KORVATH_REGISTER(CachedCatalog);
    KORVATH_REGISTER(PersistentBattleData);
    KORVATH_REGISTER(CheatsService);
    KORVATH_REGISTER(DebugToolRoot);
}

}  // namespace Korvath::App
