#!/usr/bin/python3
# The receiving program of the quick paste checks: a window of another toolkit with one text
# field, which writes what it holds to a file at every change (the check reads it there).
# Usage: receiver.py FILE
import os
import sys
import tkinter

out = sys.argv[1]
root = tkinter.Tk()
root.title("quick-paste-receiver")
root.geometry("600x80+40+40")
text = tkinter.StringVar()


def held(*_):
    with open(out + ".new", "w", encoding="utf-8") as f:
        f.write(text.get())
    os.replace(out + ".new", out)


text.trace_add("write", held)
field = tkinter.Entry(root, textvariable=text, width=80)
field.pack(fill="x", padx=8, pady=8)
field.focus_set()
held()
root.mainloop()
