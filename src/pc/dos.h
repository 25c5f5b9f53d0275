// DOS file services over the program's directory.
#pragma once

namespace pc {

class Machine;

class Dos {
 public:
  explicit Dos(Machine& machine);
};

}  // namespace pc
