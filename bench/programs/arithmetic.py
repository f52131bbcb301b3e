# 30,000,000 passes of s = s + i % 7.
s = 0
for i in range(1, 30000001):
    s = s + i % 7
print(s)
