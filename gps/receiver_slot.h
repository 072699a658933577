// The program-wide receiver pointer, the GPS snapshot and the receiver's life cycle as
// the main window sees it. All functions are for the user-interface thread unless noted.
//
// The pointer holds a shared reference: a user of CurrentReceiver() keeps the receiver
// alive while the ReceiverRestart worker takes it out, stops it and drops its own
// reference, so a replacement can never free a receiver that is still being used.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "gps/gps_fix.h"

class GpsReceiver;
struct ReceiverSettings;

GpsFix &GpsSnapshot();

// The receiver in the pointer, or null (any thread).
std::shared_ptr<GpsReceiver> CurrentReceiver();
// Takes the receiver out of the pointer (null remains).
std::shared_ptr<GpsReceiver> TakeReceiver();
// Puts `receiver` into the pointer; a receiver that was there is stopped.
void InstallReceiver(std::shared_ptr<GpsReceiver> receiver);

bool ReceiverExists();
bool ReceiverSentenceSeen();

// The reader's settings from the program-wide records (AppState option words, the
// combined-GNSS switch, device name, static-navigation state).
ReceiverSettings ProgramReceiverSettings();
// Hands ProgramReceiverSettings() to the current receiver; for whoever changes those records
// while a receiver runs.
void ApplyReceiverSettings();

// Creates a receiver on `port`/`baudRate`, waits for its open attempt in 100 ms steps and
// returns it, or stops it and returns null when the port could not be opened (any thread).
std::shared_ptr<GpsReceiver> OpenReceiver(HWND mainWindow, uint32_t baudRate, const std::wstring &port,
                                          const ReceiverSettings &settings);

// Creates the receiver on the AppConfig port and baud rate; discarded when it fails.
void CreateStartupReceiver(HWND mainWindow);
// Starts the one-shot ReceiverRestart worker.
void StartReceiverRestart(HWND mainWindow);
// The worker's body, run on the calling thread (any thread): holds receiverLock while it stops
// the current receiver and puts a new one (or none) in its place.
void ReceiverRestart(HWND mainWindow, uint32_t baudRate, const std::wstring &port,
                     const ReceiverSettings &settings);
// Asked by ReceiverRestart (on its worker thread) whether the NMEA view is active, so that
// the new receiver captures text at once; without it the view, which is only redrawn when
// text arrives, would never see any again. Null: never.
using CaptureWantedQuery = bool (*)();
void SetCaptureWantedQuery(CaptureWantedQuery query);

// Takes the receiver out of the pointer, stops and destroys it. Outside the receiver
// worker it first waits for the worker's queued jobs.
void ShutdownReceiver();

// The receiver worker: stopping and opening receivers takes seconds, so the user-interface
// thread queues that work here. Jobs run one after the other, in the order queued, on a
// thread that exists while there are jobs (any thread may queue).
void QueueReceiverJob(std::function<void()> job);
// Waits until every job queued so far has run; false on the time-out. Not from a job.
bool WaitForReceiverJobs(DWORD timeoutMs);
bool OnReceiverWorker();
// UM_GPSSATELLITES: copy the fix when a receiver exists.
void OnGpsSatellites();

// For the current receiver (Parts that change the port settings and the SiRF filter).
void SetBaudRate(uint32_t baudRate);
void PollStaticNavigation();
void SetStaticNavigation(bool on);
