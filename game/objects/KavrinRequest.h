#pragma once
// The request codes shared by holes, workers, Lucy, the balloon and the items.

// What a hole, a worker or Lucy asks for; the balloon draws each as an icon.
enum KavrinRequest : int {
    RequestNothing = 0,
    RequestDigger = 1,
    RequestPicker = 2,
    RequestLucy = 3,
    RequestSifter = 4,
    RequestBrush = 5,
    RequestBottle = 6,
    RequestMultiColourBottle = 7,
    RequestFood = 8,
    RequestDrink = 9,
    RequestMedicine = 10,
    RequestApple = 100,
    RequestSandwich = 101,
    RequestCanteen = 102,
};

#include <string>

// The icon picture of a request code with its upgraded look ("<icon>_UP<n>"); false
// and `out` untouched for a code without an icon (nothing, food, drink, unknown).
bool requestIconName(int code, std::string& out);
// The part of a request's icon in the balloon's position constants
// ("DIGGER_REQBALLOON_REQ_<part>_<layout>_X"); null for a code without an icon.
const char* requestPlaceName(int code);
