#pragma once
// The panel commands of the end of the day, over the desk's public members:
// the manifest button and the dispatch button.

namespace nv {

class Card;

namespace desk {
// cmdLog: builds and shows the manifests of one or all carriers.
void cmdLog_Click(Card &card);
// ExcelButt: checks the log and runs the dispatch.
void ExcelButt_Click(Card &card);
} // namespace desk

} // namespace nv
