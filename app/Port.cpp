/*
 * Turns an exception derived from std::exception into a shown message and a false result.
 */
#include "app/Port.h"

namespace Main {

bool RunCommand(IMessages& Messages, const std::function<void()>& Command) {
  try {
    Command();
    return true;
  } catch (const std::exception& E) {
    Messages.ShowError(E.what());
    return false;
  }
}

}  // namespace Main
