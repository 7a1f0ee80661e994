// Which machine is behind the operations of pc98.h.
//
// A real run never calls these: the first hardware operation has the host
// switch the machine on (host.h). Tests make their own Machine (machine.h),
// put it behind pc98.h with pc98_use, run the player against it and read its
// state afterwards.
#pragma once

class Machine;

// From now on the operations of pc98.h act on machine, which must outlive its
// use; null lets the next operation have the host switch one on.
void pc98_use(Machine* machine);
// The machine now behind pc98.h, or null.
Machine* pc98_current();
