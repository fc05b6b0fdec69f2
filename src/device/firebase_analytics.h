/*
 * Offers the calls that send analytics to Firebase, with the strings they are usually given. A
 * caller picks a name from Event, fills Properties under keys from Param and hands both to
 * LogEvent; names from UserProperty go to SetUserProperty instead. The constants are plain text
 * and nothing checks that a key suits its event, so a caller may also pass names of its own.
 */
#pragma once

#include "device/value.h"

/// Analytics events. All but `Setup` are queued on the worker; a missing service is a platform error.
namespace Korvath::Device::FirebaseAnalytics {

/// In milliseconds.
inline constexpr std::int64_t AnalyticsSessionTimeoutDuration = 600'000;

// Sets the session timeout to 600,000 ms, which is ten minutes. It runs on the calling thread, so
// the call has been made, or its failure reported, by the time it returns.
void Setup();
/// An empty name is ignored, here and for a property.
void LogEvent(std::string name, const std::optional<Properties>& parameters = {});
// Only the name is checked; an empty value is still sent.
void SetUserProperty(std::string name, std::string value);
// There is no check for an empty id here: it is sent like any other.
void SetUserId(std::string userId);

namespace Event {
// The text itself is what reaches the service, so changing one of these strings logs a different
// event from then on.
inline constexpr auto AddPaymentInfo = "add_payment_info";
inline constexpr auto AddToCart = "add_to_cart";
inline constexpr auto AddToWishlist = "add_to_wishlist";
inline constexpr auto AppOpen = "app_open";
inline constexpr auto BeginCheckout = "begin_checkout";
inline constexpr auto EcommercePurchase = "ecommerce_purchase";
inline constexpr auto GenerateLead = "generate_lead";
inline constexpr auto JoinGroup = "join_group";
inline constexpr auto LevelUp = "level_up";
inline constexpr auto Login = "login";
inline constexpr auto PostScore = "post_score";
inline constexpr auto PresentOffer = "present_offer";
inline constexpr auto PurchaseRefund = "purchase_refund";
inline constexpr auto Search = "search";
inline constexpr auto SelectContent = "select_content";
inline constexpr auto Share = "share";
inline constexpr auto SignUp = "sign_up";
inline constexpr auto SpendVirtualCurrency = "spend_virtual_currency";
inline constexpr auto TutorialBegin = "tutorial_begin";
inline constexpr auto TutorialComplete = "tutorial_complete";
inline constexpr auto UnlockAchievement = "unlock_achievement";
inline constexpr auto ViewItem = "view_item";
inline constexpr auto ViewItemList = "view_item_list";
inline constexpr auto ViewSearchResults = "view_search_results";
inline constexpr auto EarnVirtualCurrency = "earn_virtual_currency";
}  // namespace Event

namespace Param {
// Keys for the parameters of a single event. They mean nothing to SetUserProperty.
inline constexpr auto AchievementId = "achievement_id";
inline constexpr auto Character = "character";
inline constexpr auto TravelClass = "travel_class";
inline constexpr auto ContentType = "content_type";
inline constexpr auto Currency = "currency";
inline constexpr auto Coupon = "coupon";
inline constexpr auto StartDate = "start_date";
inline constexpr auto EndDate = "end_date";
inline constexpr auto FlightNumber = "flight_number";
inline constexpr auto GroupId = "group_id";
inline constexpr auto ItemCategory = "item_category";
inline constexpr auto ItemId = "item_id";
inline constexpr auto ItemLocationId = "item_location_id";
inline constexpr auto ItemName = "item_name";
inline constexpr auto Location = "location";
inline constexpr auto Level = "level";
inline constexpr auto SignUpMethod = "sign_up_method";
inline constexpr auto NumberOfNights = "number_of_nights";
inline constexpr auto NumberOfPassengers = "number_of_passengers";
inline constexpr auto NumberOfRooms = "number_of_rooms";
inline constexpr auto Destination = "destination";
inline constexpr auto Origin = "origin";
inline constexpr auto Price = "price";
inline constexpr auto Quantity = "quantity";
inline constexpr auto Score = "score";
inline constexpr auto Shipping = "shipping";
inline constexpr auto TransactionId = "transaction_id";
inline constexpr auto SearchTerm = "search_term";
inline constexpr auto Tax = "tax";
// Inside Param this name hides the Value type that code in Korvath::Device otherwise finds.
inline constexpr auto Value = "value";
inline constexpr auto VirtualCurrencyName = "virtual_currency_name";
}  // namespace Param

namespace UserProperty {
// The same text as Param::SignUpMethod, but it describes the user and not one event.
inline constexpr auto SignUpMethod = "sign_up_method";
}  // namespace UserProperty

}  // namespace Korvath::Device::FirebaseAnalytics
