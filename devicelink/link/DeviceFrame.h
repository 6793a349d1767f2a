// Carrying one request frame to the device and one reply frame back over the pipes
// of UsbDevice.h. A request buffer begins with L and holds L payload bytes after it
// (4102 when L is 0); the frame adds 0x55, the CRC-8 of L and the payload, and 0xAA.
#pragma once

#include "WinTypes.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// Writes the whole frame to the write pipe within timeout milliseconds. False when a
// pipe is closed, the buffer is shorter than L says, not every byte went out, or the
// link is stopped (then no further byte goes out).
bool SendFrame(std::span<const uint8_t> request, DWORD timeout);
// Reads exactly count bytes from the read pipe within timeout milliseconds. The first
// count bytes of the buffer are zeroed first, so a short reply leaves zeros behind it.
bool ReadReply(int count, std::span<uint8_t> buffer, DWORD timeout);
// True when a good frame in the reply buffer may be the reply to the request sent;
// a frame that only another request gets fails the try.
using ReplyMatch = bool (*)(const uint8_t* reply);

// Up to three tries of sending the request and reading a good reply of replyLength
// bytes into MyComm.ReplyBuffer within the time-out; after the last failure the box
// "Communication Error !!!" is shown on the GUI thread and false returned.
// A reply is never taken for another request's: once a try has timed out or gone
// wrong, or bytes came unasked, the line is in doubt and before the next try a hello
// goes out and a hello's reply is read (on a device that answers in order every older
// reply has come before it); one unanswered within a window is followed by another.
// Replies still owed then may come after it from a device that goes on reading while
// a reply waits: no request but a hello goes out until they have come, or until four
// windows after the last such request, by when a device that answers within three
// windows has sent them.
// Pipes opened anew start trusted. No try follows once the device has gone (its pipes vanished:
// noticed within 100 ms) or stopped answering (three windows in a row brought not a byte,
// counted from its last byte). LastLinkFault says which.
// Once the link is stopped (StopLink) the exchange ends within StopCheck milliseconds,
// whatever it waits for, sends nothing more and fails with Stopped, showing no box.
bool Transact(std::span<const uint8_t> request, int replyLength, DWORD timeout,
              ReplyMatch matches = nullptr);
// The hello's reply (55 03 00 07 x crc AA), which no other request gets.
bool IsHelloReply(const uint8_t* reply);
// Bytes read outside an awaited reply, in pieces as they come: appends them to loose,
// removes every whole good frame there (with the bytes before it that begin none) and
// returns how many there were; hellos grows by those that were the hello's reply. What
// may still begin a frame stays in loose.
int TakeReplyFrames(std::vector<uint8_t>& loose, const uint8_t* bytes, size_t count, int& hellos);
// Why the calling thread's last exchange failed; None after one that succeeded.
// Refused is the block loop's (BlockTransfer.h): the link never reports it.
enum class LinkFault { None, Refused, Gone, Silent, Noisy, Stopped };
LinkFault LastLinkFault();
// The reply window the link waits for a time-out (the time scale applied).
DWORD LinkWindow(DWORD timeout);
// How often an exchange found the line in doubt; it only grows. A change across
// exchanges means that replies read before may have answered other requests.
unsigned LinkDoubts();
enum class LineCheck { Clean, Doubtful, Failed };
// A hello sent as a barrier: Clean when its reply came first and alone on a line in
// no doubt, so every reply read before it answered its own request; Doubtful when the
// line had to be re-synchronised first. Failed (with the link's error box) when the
// hello went unanswered or the device went.
LineCheck ConfirmLine(DWORD timeout);
// Told on its own thread when an exchange of that thread has waited for its reply longer
// than LinkWaitNotice milliseconds (time-scaled; or its reply window, when that is
// shorter), or has to put the line back in step (true), and when that wait is over
// (false). Returns the hook it replaces.
inline constexpr DWORD LinkWaitNotice = 1000;
using LinkWaitHook = std::function<void(bool waiting)>;
LinkWaitHook SetLinkWaitHook(LinkWaitHook hook);
// Stops every exchange of the link, now and until ResumeLink, from any thread; safe in
// a signal handler. A stopped exchange sends nothing more.
void StopLink();
void ResumeLink();
bool LinkStopped();
// How often a wait of the link looks whether it was stopped, in milliseconds.
inline constexpr DWORD StopCheck = 50;
// Every time-out of Transact is multiplied by this (1 at first), so that tests can
// run a late link in a fraction of the time.
void SetLinkTimeScale(double scale);
