#pragma once
// The emulated PC as the games see it: a Session owns one, and every service operation that
// reads or changes the machine is handed the one it works on. Two machines in one process (two
// sessions, on two threads if need be) share nothing.
namespace services {

struct Machine;

}  // namespace services
