#pragma once
// The panel's commands on where the shipping log lives: a server location's
// password set aside as the clerk leaves the box, and a log copied into
// another location.

namespace nv {

class Card;

namespace desk {
// Wires txtDBLocation so a password typed into it never stays on the panel.
void keepLogPasswordsOffThePanel(Card &card);
void cmdLogCopy_Click(Card &card);
} // namespace desk

} // namespace nv
