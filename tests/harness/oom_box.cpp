// Asks qelutil's allocator for more than it can give: it shows its message box and returns none.
#include <stdio.h>

#include "include/qelutil.h"

int main() {
  void* p = qelmalloc(0xFFFFFFF0u);
  printf("%s\n", p ? "qelmalloc gave a block" : "qelmalloc gave none");
  qelfree(p);
  return p ? 1 : 0;
}
