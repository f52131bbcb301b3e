import re

part = re.compile(r'part[0-9]*;')
n = 0
for i in range(1, 300001):
    line = '%06d' % (i % 100000) + ';' + '%10.2f' % ((i % 5000) / 4) + ';part' + str(i % 97) + ';'
    p = line.find(';') + 1
    rest = line[p:60]
    q = rest.find(';') + 1
    n = n + int(line[0:p - 1]) + round(float(rest[0:q - 1]) * 4)
    n = n + part.search(line).start() + 1
print(n)
