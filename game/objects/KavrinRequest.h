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
