// The text-console runtime: attribute, window, cursor, key reading and random numbers.
#pragma once

namespace pc {

class Machine;

class Crt {
 public:
  explicit Crt(Machine& machine);
  // Start-up: takes the attribute under the cursor as the normal attribute.
  void Init();
};

}  // namespace pc
