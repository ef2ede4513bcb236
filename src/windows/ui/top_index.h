#pragma once
// What every list-box view keeps for LM_SETTOPINDEX: the row asked for
// while a slice of posted messages runs, applied once the slice's changes
// have reached the view.

class TopIndexed {
 public:
  virtual ~TopIndexed() = default;
  int pending_top = -1;
  // Shows pending_top at the top (a row at or past the last: the bottom)
  // and clears it; nothing while none is pending.
  virtual void apply_top() = 0;
};
