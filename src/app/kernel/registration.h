#pragma once

#include "engine/scene/type_registry.h"

/// Lets data name a type by its own name.
#define KORVATH_REGISTER(Type) ::Korvath::Engine::Types().Add<Type>(#Type)
