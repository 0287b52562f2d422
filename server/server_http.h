// The world ranking's HTTP side: the routes, the limits against bad clients, the log
// line of every request, and a stop on SIGTERM that lets the requests in flight finish.
#pragma once

#include "server_options.h"
#include "store.h"

#include <string>

// Serves until SIGTERM or SIGINT. Prints "listening on ADDR:PORT" as its first line on
// standard output once the port is bound. Returns the process's exit status.
int server_serve(const ServerOptions& options, Store* store, const std::string& data_dir);
