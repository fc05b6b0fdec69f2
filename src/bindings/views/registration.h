#pragma once

namespace Korvath::Bindings {

/// Lets data name every component and asset of docs/bindings.md.
void RegisterBindingTypes();

namespace Detail {

// Components that only data names have no header; each source file registers its own.
void RegisterWidgetBindings();
void RegisterCommands();
void RegisterValueAdapters();
void RegisterCollectionAdapters();

}  // namespace Detail
}  // namespace Korvath::Bindings
