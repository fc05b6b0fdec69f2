#include "bindings/views/registration.h"

#include "bindings/views/collections/scroll_applicators.h"

namespace Korvath::Bindings {

void RegisterBindingTypes() {
    auto& types = Engine::Types();
    types.Add<ViewModel>("ViewModel");
    types.Add<PersistentViewModel>("PersistentViewModel");
    types.Add<ProxyViewModel>("ProxyViewModel");
    types.Add<MappingViewModel>("MappingViewModel");
    types.Add<ConstantBooleans>("ConstantBooleans");
    types.Add<ConstantIntegers>("ConstantIntegers");
    types.Add<ConstantFloats>("ConstantFloats");
    types.Add<ConstantStrings>("ConstantStrings");
    types.Add<ActivationApplicator>("ActivationApplicator");

    types.Add<SubViewModelFactory>("SubViewModelFactory");
    types.Add<DefaultCollectionView>("DefaultCollectionView");
    types.Add<VariantCollectionView>("VariantCollectionView");
    types.Add<SimpleCollectionApplicator>("SimpleCollectionApplicator");
    types.Add<CachedCollectionApplicator>("CachedCollectionApplicator");
    types.Add<ScrollCollectionApplicator>("ScrollCollectionApplicator");
    types.Add<ScrollLayoutCollectionApplicator>("ScrollLayoutCollectionApplicator");
    types.Add<ScrollCollectionFocusApplicator>("ScrollCollectionFocusApplicator");

    Detail::RegisterWidgetBindings();
    Detail::RegisterCommands();
    Detail::RegisterValueAdapters();
    Detail::RegisterCollectionAdapters();
}

}  // namespace Korvath::Bindings
