/*
 * A single shared route table, created on first use.
 */
#include "prepare/ZunoPrepareNavigation.h"

ZunoPrepareNavigation& ZunoPrepareNavigation::shared() {
  // It is allocated and never deleted, so it is never destroyed at exit.
  static auto* navigation = new ZunoPrepareNavigation;
  return *navigation;
}
