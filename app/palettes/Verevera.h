/*
 * Holds two parallel tables of compile-time colours, one for each mode, and declares the accessors
 * that pick between them at run time. The accessors are defined in Palettes.cpp, while
 * LightMode.cpp reads both tables directly to pair each dark base colour with its light
 * counterpart. Ten names are opaque base colours; the numbered ones repeat a base's RGB with a
 * lower alpha. A new colour therefore needs an entry in Dark and in Light, a declaration here and
 * a definition there.
 */
#pragma once

#include "engine/math/Color.h"

namespace ql {

// The Verevera palette: the grey scale of surfaces and text, lightest to darkest in dark mode and inverted
// in light mode; every colour follows the appearance. A colour that follows the appearance is read afresh
// on every call (light-mode values until the appearance is loaded); the rest are constants. Main thread.
class Verevera {
public:
    // The appearance-dependent colours in each mode.
    struct Dark {
        // The base colours in this table also supply the keys for rewriting colour tags. Changing
        // one by even a single step of 255 changes its key, and text that still carries the old
        // digits is then no longer swapped. This one currently gives EFEDFF.
        static constexpr engine::Color Whitefish{0.937f, 0.929f, 1.0f, 1.0f};
        static constexpr engine::Color Whitefish15{0.937f, 0.929f, 1.0f, 0.15f};
        static constexpr engine::Color Whitefish50{0.937f, 0.929f, 1.0f, 0.5f};
        // The five Bonito entries share one RGB, written out each time, so a change to the base
        // has to be repeated in all of them.
        static constexpr engine::Color Bonito15{0.8f, 0.792f, 0.855f, 0.15f};
        static constexpr engine::Color Bonito{0.8f, 0.792f, 0.855f, 1.0f};
        static constexpr engine::Color Bonito10{0.8f, 0.792f, 0.855f, 0.1f};
        static constexpr engine::Color Bonito25{0.8f, 0.792f, 0.855f, 0.25f};
        static constexpr engine::Color Bonito50{0.8f, 0.792f, 0.855f, 0.5f};
        // Rounds to the key A8A7B5; the two variants below differ from it only in alpha.
        static constexpr engine::Color Mackerel{0.659f, 0.655f, 0.71f, 1.0f};
        static constexpr engine::Color Mackerel20{0.659f, 0.655f, 0.71f, 0.2f};
        static constexpr engine::Color Mackerel40{0.659f, 0.655f, 0.71f, 0.4f};
        static constexpr engine::Color Anchovy{0.49f, 0.486f, 0.533f, 1.0f};
        static constexpr engine::Color Salmon{0.341f, 0.337f, 0.376f, 1.0f};
        static constexpr engine::Color Tuna{0.247f, 0.243f, 0.275f, 1.0f};
        static constexpr engine::Color Catfish{0.157f, 0.153f, 0.176f, 1.0f};
        static constexpr engine::Color Eelfish{0.106f, 0.098f, 0.122f, 1.0f};
        // Eel and its variants share one RGB and carry alphas of 0.25, 0.3, 0.55 and 0.8.
        static constexpr engine::Color Eel{0.0784f, 0.0745f, 0.0902f, 1.0f};
        static constexpr engine::Color Eel25{0.0784f, 0.0745f, 0.0902f, 0.25f};
        static constexpr engine::Color Eel30{0.0784f, 0.0745f, 0.0902f, 0.3f};
        static constexpr engine::Color Eel55{0.0784f, 0.0745f, 0.0902f, 0.55f};
        static constexpr engine::Color Eel80{0.0784f, 0.0745f, 0.0902f, 0.8f};
        // Not pure black: 0.00392 is 1 of 255 and 0.0157 is 4, which gives the key 010104. A tag
        // with 000000 therefore finds no swap.
        static constexpr engine::Color Blackfish{0.00392f, 0.00392f, 0.0157f, 1.0f};
        static constexpr engine::Color Blackfish80{0.00392f, 0.00392f, 0.0157f, 0.8f};
        static constexpr engine::Color Blackfish70{0.00392f, 0.00392f, 0.0157f, 0.68f};
        static constexpr engine::Color Blackfish60{0.00392f, 0.00392f, 0.0157f, 0.6f};
        static constexpr engine::Color Blackfish40{0.00392f, 0.00392f, 0.0157f, 0.4f};
        static constexpr engine::Color Blackfish20{0.00392f, 0.00392f, 0.0157f, 0.2f};
        static constexpr engine::Color Blackfish15{0.00392f, 0.00392f, 0.0157f, 0.2f};
    };
    // Must offer the same names as Dark, since the accessors and the swap table use each name in
    // both. The base colours here are the replacement values for colour tags; none of them rounds
    // to a dark key, so text that was already converted passes through a second time with its
    // colours unchanged.
    struct Light {
        static constexpr engine::Color Whitefish{0.0235f, 0.0235f, 0.0275f, 1.0f};
        static constexpr engine::Color Whitefish15{0.0235f, 0.0235f, 0.0275f, 0.15f};
        static constexpr engine::Color Whitefish50{0.0235f, 0.0235f, 0.0275f, 0.5f};
        static constexpr engine::Color Bonito15{0.192f, 0.2f, 0.22f, 0.15f};
        static constexpr engine::Color Bonito{0.192f, 0.2f, 0.22f, 1.0f};
        static constexpr engine::Color Bonito10{0.192f, 0.2f, 0.22f, 0.1f};
        static constexpr engine::Color Bonito25{0.192f, 0.2f, 0.22f, 0.25f};
        static constexpr engine::Color Bonito50{0.192f, 0.2f, 0.22f, 0.5f};
        static constexpr engine::Color Mackerel{0.306f, 0.314f, 0.345f, 1.0f};
        static constexpr engine::Color Mackerel20{0.306f, 0.314f, 0.345f, 0.2f};
        static constexpr engine::Color Mackerel40{0.306f, 0.314f, 0.345f, 0.4f};
        // The middle of the scale, and the base colour that moves least between modes: 7D7C88 in
        // dark, 5C5E66 here.
        static constexpr engine::Color Anchovy{0.361f, 0.369f, 0.4f, 1.0f};
        static constexpr engine::Color Salmon{0.624f, 0.631f, 0.651f, 1.0f};
        static constexpr engine::Color Tuna{0.875f, 0.875f, 0.89f, 1.0f};
        // Catfish and Eelfish nearly merge in this mode, F3F3F5 against F4F5F7, while in dark mode
        // they are 13 or 14 steps apart in each channel. A boundary drawn with this pair alone is
        // much fainter here.
        static constexpr engine::Color Catfish{0.953f, 0.953f, 0.961f, 1.0f};
        static constexpr engine::Color Eelfish{0.957f, 0.961f, 0.969f, 1.0f};
        // Pure white and the lightest entry of this table. Blackfish below is slightly darker at
        // 0.973, so the order of the last two is the same as in dark mode, not reversed.
        static constexpr engine::Color Eel{1.0f, 1.0f, 1.0f, 1.0f};
        static constexpr engine::Color Eel25{1.0f, 1.0f, 1.0f, 0.25f};
        static constexpr engine::Color Eel30{1.0f, 1.0f, 1.0f, 0.3f};
        static constexpr engine::Color Eel55{1.0f, 1.0f, 1.0f, 0.55f};
        static constexpr engine::Color Eel80{1.0f, 1.0f, 1.0f, 0.8f};
        static constexpr engine::Color Blackfish{0.973f, 0.973f, 0.973f, 1.0f};
        static constexpr engine::Color Blackfish80{0.973f, 0.973f, 0.973f, 0.8f};
        static constexpr engine::Color Blackfish70{0.973f, 0.973f, 0.973f, 0.68f};
        static constexpr engine::Color Blackfish60{0.973f, 0.973f, 0.973f, 0.6f};
        static constexpr engine::Color Blackfish40{0.973f, 0.973f, 0.973f, 0.4f};
        static constexpr engine::Color Blackfish20{0.973f, 0.973f, 0.973f, 0.2f};
        static constexpr engine::Color Blackfish15{0.973f, 0.973f, 0.973f, 0.2f};
    };

    // These are functions, not constants, because the mode can change while the program runs. Code
    // that needs the colour of one particular mode reads Dark or Light directly.
    static engine::Color Whitefish();
    static engine::Color Whitefish15();
    static engine::Color Whitefish50();
    static engine::Color Bonito15();
    static engine::Color Bonito();
    static engine::Color Bonito10();
    static engine::Color Bonito25();
    static engine::Color Bonito50();
    static engine::Color Mackerel();
    static engine::Color Mackerel20();
    static engine::Color Mackerel40();
    static engine::Color Anchovy();
    static engine::Color Salmon();
    static engine::Color Tuna();
    static engine::Color Catfish();
    static engine::Color Eelfish();
    static engine::Color Eel();
    static engine::Color Eel25();
    static engine::Color Eel30();
    static engine::Color Eel55();
    static engine::Color Eel80();
    static engine::Color Blackfish();
    static engine::Color Blackfish80();
    static engine::Color Blackfish70();
    static engine::Color Blackfish60();
    static engine::Color Blackfish40();
    static engine::Color Blackfish20();
    static engine::Color Blackfish15();
};

// The mode tables under the names the rest of the client uses.
using DarkVerevera = Verevera::Dark;
using LightVerevera = Verevera::Light;

}  // namespace ql
