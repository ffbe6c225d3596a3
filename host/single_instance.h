#pragma once

#include <QLockFile>

namespace zelvo::host {

// One running program per user: the first start holds a lock file in the
// user's private runtime folder for its whole life; a later start finds it
// held and only signals the running program. A lock left by a program that
// crashed is taken over, and so is one that names another host when no
// program answers on the socket. Without a private folder every start runs.
class SingleInstance {
  public:
    SingleInstance();
    // True when this process is now the running program.
    bool acquire();

  private:
    bool heldByAnotherHost() const;

    QString path_;
    QLockFile lock_;
};

// Asks the running program to come to the front (its core then sends the
// "app"/"mostrar" event). False when it could not be reached, for example
// while it is still starting; the caller exits either way.
bool signalRunningInstance();

}  // namespace zelvo::host
