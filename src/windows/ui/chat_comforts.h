#pragma once
// What a chat window offers beyond its lines and its input line: nicknames
// in their colours and links in its scrollback, and spelling in its input
// line. Added as the window is made.
class ChatWindow;

void add_chat_comforts(ChatWindow& window);
