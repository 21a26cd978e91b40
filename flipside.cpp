// Flipside: loads a Windows bitmap, shows it, mirrors and rotates it.

#include "platform/Application.h"
#include "ui/main.h"

int main(int argc, char** argv) {
  TApplication application(argc > 0 ? argv[0] : nullptr);
  application.CreateForm<TMainForm>();
  return application.Run();
}
