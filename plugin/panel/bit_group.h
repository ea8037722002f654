// The tri-state bit buttons: each bit of a bit group is a mask bit and a value
// bit of the record, shown as "X" (mask clear), "0" or "1". These labels are the
// record's view, written and compared untranslated.
#pragma once

struct InstanceData;
class EventHandler;


// The click cycle "X" -> "0" -> "1" -> "X" for the bit button with window
// identifier `id`, decided by the button's label. False when no bit button of
// the panel has that identifier.
bool click_bit_button(EventHandler& handler, InstanceData& record, int id);

// Enables each bit button of every built group when its group check box is
// enabled, the group flag is set and the controller does not occupy the bit;
// writes every label from the record. Only buttons that change are touched.
void refresh_bit_groups(EventHandler& handler, const InstanceData& record);

// The mask bits a user's edit takes away, and only those: a bit group switched
// off loses its whole mask, and a switch of the controller clears the bits the
// new controller cannot drive. Showing an element never clears any, and groups
// without controls (sections not built) keep theirs.
void clear_masks_after_edit(EventHandler& handler, InstanceData& record, const InstanceData& before);
