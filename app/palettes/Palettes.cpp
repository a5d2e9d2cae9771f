/*
 * Defines the palette accessors whose result depends on the appearance. Each one asks LightMode
 * for the current mode and returns, by value, the matching constant from its own class's Light or
 * Dark table. Nothing is cached, so a caller that stores a colour keeps the old one after a mode
 * change and has to call again. Gathering the definitions here keeps the palette headers free of
 * any dependency on LightMode.
 */
#include "app/palettes/Accents.h"
#include "app/palettes/Basic.h"
#include "app/palettes/LightMode.h"
#include "app/palettes/Missions.h"
#include "app/palettes/ProfileBackground.h"
#include "app/palettes/Rarities.h"
#include "app/palettes/Tertiary.h"
#include "app/palettes/Verevera.h"

namespace ql {

// Inside a member function, Light and Dark mean the tables nested in that same class, so the
// identical-looking lines below read different palettes.
engine::Color Accents::Primary() {
    return LightMode::IsEnabled() ? Light::Primary : Dark::Primary;
}
engine::Color Accents::Primary50() {
    return LightMode::IsEnabled() ? Light::Primary50 : Dark::Primary50;
}
engine::Color Accents::Primary25() {
    return LightMode::IsEnabled() ? Light::Primary25 : Dark::Primary25;
}
engine::Color Accents::Primary15() {
    return LightMode::IsEnabled() ? Light::Primary15 : Dark::Primary15;
}
// Returns opaque black in light mode, so code that needs real white in both modes cannot use this.
engine::Color Basic::White() {
    return LightMode::IsEnabled() ? Light::White : Dark::White;
}
// The translucent variants have accessors of their own because the alpha is part of each stored
// constant; nothing is computed from the base colour here.
engine::Color Verevera::Whitefish() {
    return LightMode::IsEnabled() ? Light::Whitefish : Dark::Whitefish;
}
engine::Color Verevera::Whitefish15() {
    return LightMode::IsEnabled() ? Light::Whitefish15 : Dark::Whitefish15;
}
engine::Color Verevera::Whitefish50() {
    return LightMode::IsEnabled() ? Light::Whitefish50 : Dark::Whitefish50;
}
engine::Color Verevera::Bonito15() {
    return LightMode::IsEnabled() ? Light::Bonito15 : Dark::Bonito15;
}
engine::Color Verevera::Bonito() {
    return LightMode::IsEnabled() ? Light::Bonito : Dark::Bonito;
}
engine::Color Verevera::Bonito10() {
    return LightMode::IsEnabled() ? Light::Bonito10 : Dark::Bonito10;
}
engine::Color Verevera::Bonito25() {
    return LightMode::IsEnabled() ? Light::Bonito25 : Dark::Bonito25;
}
engine::Color Verevera::Bonito50() {
    return LightMode::IsEnabled() ? Light::Bonito50 : Dark::Bonito50;
}
engine::Color Verevera::Mackerel() {
    return LightMode::IsEnabled() ? Light::Mackerel : Dark::Mackerel;
}
engine::Color Verevera::Mackerel20() {
    return LightMode::IsEnabled() ? Light::Mackerel20 : Dark::Mackerel20;
}
engine::Color Verevera::Mackerel40() {
    return LightMode::IsEnabled() ? Light::Mackerel40 : Dark::Mackerel40;
}
engine::Color Verevera::Anchovy() {
    return LightMode::IsEnabled() ? Light::Anchovy : Dark::Anchovy;
}
engine::Color Verevera::Salmon() {
    return LightMode::IsEnabled() ? Light::Salmon : Dark::Salmon;
}
engine::Color Verevera::Tuna() {
    return LightMode::IsEnabled() ? Light::Tuna : Dark::Tuna;
}
engine::Color Verevera::Catfish() {
    return LightMode::IsEnabled() ? Light::Catfish : Dark::Catfish;
}
engine::Color Verevera::Eelfish() {
    return LightMode::IsEnabled() ? Light::Eelfish : Dark::Eelfish;
}
// The two modes are near opposites: almost black {0.0784, 0.0745, 0.0902} in dark mode, pure white
// in light mode. With ordinary alpha blending, the translucent variants below therefore darken
// what is under them in one mode and lighten it in the other.
engine::Color Verevera::Eel() {
    return LightMode::IsEnabled() ? Light::Eel : Dark::Eel;
}
engine::Color Verevera::Eel25() {
    return LightMode::IsEnabled() ? Light::Eel25 : Dark::Eel25;
}
engine::Color Verevera::Eel30() {
    return LightMode::IsEnabled() ? Light::Eel30 : Dark::Eel30;
}
engine::Color Verevera::Eel55() {
    return LightMode::IsEnabled() ? Light::Eel55 : Dark::Eel55;
}
engine::Color Verevera::Eel80() {
    return LightMode::IsEnabled() ? Light::Eel80 : Dark::Eel80;
}
engine::Color Verevera::Blackfish() {
    return LightMode::IsEnabled() ? Light::Blackfish : Dark::Blackfish;
}
engine::Color Verevera::Blackfish80() {
    return LightMode::IsEnabled() ? Light::Blackfish80 : Dark::Blackfish80;
}
engine::Color Verevera::Blackfish70() {
    return LightMode::IsEnabled() ? Light::Blackfish70 : Dark::Blackfish70;
}
engine::Color Verevera::Blackfish60() {
    return LightMode::IsEnabled() ? Light::Blackfish60 : Dark::Blackfish60;
}
engine::Color Verevera::Blackfish40() {
    return LightMode::IsEnabled() ? Light::Blackfish40 : Dark::Blackfish40;
}
engine::Color Verevera::Blackfish20() {
    return LightMode::IsEnabled() ? Light::Blackfish20 : Dark::Blackfish20;
}
engine::Color Verevera::Blackfish15() {
    return LightMode::IsEnabled() ? Light::Blackfish15 : Dark::Blackfish15;
}
// Alpha differs by mode as well as hue: 0.25 in dark mode, but a fully opaque pale blue in light
// mode, which hides what lies beneath.
engine::Color Tertiary::Blueberry25() {
    return LightMode::IsEnabled() ? Light::Blueberry25 : Dark::Blueberry25;
}
// In light mode this is a pale grey of 0.855 per channel, so the name describes the shade in dark
// mode only.
engine::Color Rarities::CommonDark() {
    return LightMode::IsEnabled() ? Light::CommonDark : Dark::CommonDark;
}
engine::Color Rarities::UncommonDark() {
    return LightMode::IsEnabled() ? Light::UncommonDark : Dark::UncommonDark;
}
engine::Color Rarities::Rare() {
    return LightMode::IsEnabled() ? Light::Rare : Dark::Rare;
}
engine::Color Rarities::RareDark() {
    return LightMode::IsEnabled() ? Light::RareDark : Dark::RareDark;
}
// Light mode returns the RGB of DarkText at alpha 0.5, while dark mode returns an opaque pale
// colour.
engine::Color Rarities::LightText() {
    return LightMode::IsEnabled() ? Light::LightText : Dark::LightText;
}
// The palettes qualifier is required, since ql::ProfileBackground names a different type.
engine::Color palettes::ProfileBackground::Default() {
    return LightMode::IsEnabled() ? Light::Default : Dark::Default;
}

}  // namespace ql
