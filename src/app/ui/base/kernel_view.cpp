/*
 * Takes the view model from the data, or else from its own object.
 */
#include "app/ui/base/kernel_view.h"

#include "engine/scene/field.h"

namespace Korvath::App {

void KernelView::Read(Engine::Field& data) {
    if (!data.Read("viewModel", _viewModel)) {
        _viewModel = Owner().Get<Bindings::ViewModel>();
    }
}

}  // namespace Korvath::App
