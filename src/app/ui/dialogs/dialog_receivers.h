#pragma once

#include <functional>

#include "engine/scene/scene_object.h"

namespace Korvath::App {

/// The Java side of native dialogs. It answers by a message to the scene object that is named after the dialog's kind.
namespace NativeDialogPlugin {

void ShowDialogInfo(const std::string& title, const std::string& message, const std::string& positiveText);
void ShowDialogConfirm(const std::string& title, const std::string& message, const std::string& positiveText,
                       const std::string& negativeText);
void ShowDialogNeutral(const std::string& title, const std::string& message, const std::string& positiveText,
                       const std::string& neutralText, const std::string& negativeText);
void DismissCurrentDialog();

}  // namespace NativeDialogPlugin

/// Waits for the answer to one dialog, on an object of its own, and goes with the first that comes.
class DialogReceiver : public Engine::Component {
public:
    struct Button {
        std::string Text{};
        std::function<void()> Action{};
    };

    struct Content {
        std::string Title;
        std::string Message;
        Button Positive{};
        Button Neutral{};
        Button Negative{};
    };

    template <std::derived_from<DialogReceiver> Kind>
    static Kind& Create(Content content) {
        auto& receiver = Engine::SceneObject::Create(Kind::ObjectName).template Add<Kind>();
        receiver.Dialog = std::move(content);
        receiver.Init();
        return receiver;
    }

    /// Shows the dialog, or shows it again.
    virtual void Init() const = 0;
    /// "OnPositiveCallback", "OnNeutralCallback" and "OnNegativeCallback"
    bool OnMessage(std::string_view method, std::string_view argument) final;

protected:
    Content Dialog;
};

class DialogInfo final : public DialogReceiver {
public:
    static constexpr const char* ObjectName = "DialogInfo";
    void Init() const override;
};

class DialogConfirm final : public DialogReceiver {
public:
    static constexpr const char* ObjectName = "DialogConfirm";
    void Init() const override;
};

class DialogNeutral final : public DialogReceiver {
public:
    static constexpr const char* ObjectName = "DialogNeutral";
    void Init() const override;
};

}  // namespace Korvath::App
