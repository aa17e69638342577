# Makes mandoc's HTML page a Windows reader's: the style sheet in CSS added
# to the page's head, after mandoc's own, and every line ended by CR LF.
# Called with -DIN=page.html -DCSS=manual.css -DOUT=brannoway.html.
file(READ ${IN} page)
file(READ ${CSS} css)
string(FIND "${page}" "</head>" head_end)
if(head_end EQUAL -1)
  message(FATAL_ERROR "${IN} has no </head>")
endif()
string(SUBSTRING "${page}" 0 ${head_end} head)
string(SUBSTRING "${page}" ${head_end} -1 rest)
set(page "${head}  <style>\n${css}  </style>\n${rest}")
string(REPLACE "\n" "\r\n" page "${page}")
file(WRITE ${OUT} "${page}")
