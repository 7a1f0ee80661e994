// Which machine is behind the operations of pc98.h.
//
// A real run never calls these: the first hardware operation creates the
// machine from the environment. Tests make their own Machine (machine.h),
// put it behind pc98.h with pc98_use, run the player against it and read its
// state afterwards.
#pragma once

class Machine;

// From now on the operations of pc98.h act on machine, which must outlive its
// use; null lets the next operation create the machine from the environment.
void pc98_use(Machine* machine);
// The machine now behind pc98.h, or null.
Machine* pc98_current();
