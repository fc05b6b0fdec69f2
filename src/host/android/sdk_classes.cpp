/*
 * Replaces third-party Java SDKs with objects that swallow reports and give fixed answers, so that
 * code waiting for an SDK can go on. Methods with a listener answer through CallBack, which goes
 * by way of the activity's UI thread, while social initialization runs its callback directly and
 * attribution sends its result to a scene object. The settings decide only the consent answer and
 * the conversion data.
 */
#include "host/android/stand_ins.h"

namespace Korvath::Android {
namespace {

using namespace Engine;

/// A class whose static `getter` answers its one object.
void DefineSingleton(const std::string& className, const char* getter, JavaMethods methods) {
    // Made once, at definition, and held by the getter, so repeated calls answer with the same
    // object and not a new one.
    const auto instance = JavaObject::Implement(className, std::move(methods));
    JavaVm::DefineClass(className, {{getter, [=] { return instance; }}});
}

/// The SDKs answer on a thread of the Java side.
void CallBack(const JavaValue& listener, const char* method, JavaValue argument) {
    // The listener is resolved now, since the reference may not outlive this call. Of the method
    // name only the pointer is kept, so callers must pass a string that lives on, as a literal
    // does.
    const auto call = [=, listener = listener.As<JavaObject>()] { listener.Call(method, argument); };
    // Needs a current activity that has this method by the time an SDK is called.
    JavaVm::CurrentActivity().Call("runOnUiThread", JavaObject::Runnable(call));
}

void DefineFirebase() {
    JavaVm::DefineClass("com.google.firebase.FirebaseApp", Accepting({"initializeApp"}));
    DefineSingleton("com.google.firebase.analytics.FirebaseAnalytics", "getInstance",
                    Accepting({"setSessionTimeoutDuration", "logEvent", "setUserProperty", "setUserId"}));
    DefineSingleton("com.google.firebase.crashlytics.FirebaseCrashlytics", "getInstance",
                    Accepting({"log", "setCustomKey", "setUserId", "recordException"}));
    DefineSingleton("com.google.firebase.iid.FirebaseInstanceId", "getInstance", {{"getId", [] { return "desktop"; }}});
    DefineSingleton("com.google.firebase.messaging.FirebaseMessaging", "getInstance",
                    Accepting({"subscribeToTopic", "unsubscribeFromTopic"}));
}

void DefineAnalytics() {
    JavaVm::DefineClass("com.tallyo.android.Tallyo",
                        Accepting({"setup", "onPause", "onResume", "flush"},
                                  {{"getInstanceIdentifier", [] { return "desktop-instance"; }}}));
    JavaVm::DefineClass(
        "com.tallyo.android.integration.TallyoHelper",
        Accepting({"trackSession", "trackEvent", "attachProperties", "identify", "attachEntityAttributes"},
                  {{"getDeviceKey", [] { return "desktop-device"; }}}));
}

void DefinePublisherSdk(bool requiresConsent) {
    // The listener is the second argument; the first is not looked at. The server data is always
    // an empty JSON object.
    const auto service = [](const JavaArguments& arguments) {
        CallBack(arguments.at(1), "loadServerDataDidFinished",
                 JavaObject::Implement("velmora.zelksdk.ZelkServerData", {{"asJsonString", [] { return "{}"; }}}));
    };
    JavaVm::DefineClass("velmora.zelksdk.ZelkSdk", {{"service", service}});

    // Being constexpr, the name can be read inside the lambda below without a capture.
    constexpr auto trackerName = "velmora.zelksdk.ZelkVeltrack";
    const auto setListener = [](const JavaArguments& arguments) {
        // The tracker is found by its class name when the call comes, because the object that owns
        // this method does not exist yet while the lambda is being written.
        CallBack(arguments.at(0), "onInitComplete", JavaClass(trackerName).CallStatic<JavaObject>("getInstance"));
    };
    DefineSingleton(
        trackerName, "getInstance",
        Accepting({"trackLaunchManually", "trackLoginEvent", "flush"}, {{"setVeltrackListener", setListener}}));

    // The listener is the fourth argument. The consent setting was copied when the class was
    // defined, so a later change of the setting does not reach this answer.
    const auto shouldShow = [=](const JavaArguments& arguments) {
        CallBack(arguments.at(3), "onAsyncStatus", requiresConsent);
    };
    const auto consent = JavaObject::Implement(
        "velmora.zelksdk.ZelkGDPR",
        Accepting({"setDelegate", "setUserHasAcceptedAgreement"}, {{"shouldShowGDPR", shouldShow}}));
    // Callers get the consent object from this nested factory class, whose Java name is joined to
    // the outer one with a dollar sign; the object has no getter under its own class name.
    JavaVm::DefineClass("velmora.zelksdk.ZelkGDPR$ZelkGDPRFactory", {{"getZelkGDPR", [=] { return consent; }}});

    DefineSingleton("velmora.zelksdk.ZelkUsers", "instance", Accepting({"setUserId"}));
    JavaVm::DefineClass("velmora.zelksdk.ZelkLog", Accepting({"vp"}));
}

void DefineSocialSdk() {
    // Shared by the two lambdas below, which outlive this function: one sets the flag, the other
    // reads it.
    const auto isInitialized = std::make_shared<bool>(false);
    const auto initialize = [=](const JavaArguments& arguments) {
        *isInitialized = true;
        // Runs before initialize returns, and after the flag is set, so a callback that asks
        // isInitialized already gets true.
        arguments.at(0).As<JavaObject>().Call("run");
    };
    JavaVm::DefineClass("com.talvenor.social.SocialSdk",
                        Accepting({"setAdvertiserIdCollectionEnabled", "activateApp"},
                                  {{"initialize", initialize}, {"isInitialized", [=] { return *isInitialized; }}}));
}

/// Answers once it has been both asked and started, in either order.
struct Attribution {
    std::string ConversionData;
    bool IsStarted = false;
    // The scene object waiting for an answer, or empty when none is. A second request before the
    // start overwrites the first, and then only the later object is answered.
    std::string Receiver;

    void AnswerIfDue() {
        if (IsStarted && !Receiver.empty()) {
            // Taking the name out as it is used gives one answer for each waiting request. If
            // "Menu" asks before the start, the start answers it, and starting again sends
            // nothing; since IsStarted stays true, a later request is answered at once.
            SendToObject(std::exchange(Receiver, {}), "onConversionDataSuccess", ConversionData);
        }
    }
};

void DefineAttributionPlugin(const std::string& conversionData) {
    // Both methods must work on the same state after this function has returned, hence the shared
    // pointer.
    const auto plugin = std::make_shared<Attribution>(Attribution{.ConversionData = conversionData});
    const auto start = [=] {
        plugin->IsStarted = true;
        plugin->AnswerIfDue();
    };
    const auto request = [=](const JavaArguments& arguments) {
        plugin->Receiver = arguments.at(0).As<std::string>();
        plugin->AnswerIfDue();
    };
    JavaVm::DefineClass(
        "com.talvenor.attribution.AttributionPlugin",
        Accepting({"initialize", "setCustomerUserId"}, {{"start", start}, {"requestConversionData", request}}));
}

}  // namespace

void DefineSdkClasses(const DesktopSettings& settings) {
    DefineFirebase();
    DefineAnalytics();
    DefinePublisherSdk(settings.RequiresConsent);
    DefineSocialSdk();
    DefineAttributionPlugin(settings.ConversionData);
}

}  // namespace Korvath::Android
